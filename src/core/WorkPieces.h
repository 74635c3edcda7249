// How work spread over the worker threads is cut into pieces. Every parallel loop asks here how
// many pieces to make of its bytes or items, by naming the size of its kind of work below, so
// that the sizes live in one place. No output depends on the cut: the pieces' results are always
// put together in their order.
#pragma once

#include <QtGlobal>

namespace veritan {

struct PieceSize
{
    qsizetype least; // bytes or items a piece holds at least (all of them when there are fewer)
    int perThread;   // pieces per worker thread at most; 0: as many as the size gives
};

// Several pieces per thread where the work of a piece varies, so that a slow thread holds up
// little; pieces large enough that handing one out costs nothing beside its work.

// The bytes of a register cut into record lines: a few megabytes a piece.
inline constexpr PieceSize RegisterTextPieces{qsizetype(4) << 20, 4};
// Records worked one by one: cleaned, institutions brought up to date, keys hashed.
inline constexpr PieceSize RecordWorkPieces{16384, 4};
// Records counted into small tables of their own, merged afterwards.
inline constexpr PieceSize RecordCountPieces{4096, 4};
// Records counted by their combinations: one piece per thread, since each piece finds most
// combinations again and more pieces than threads cost more in the merge than they gain.
inline constexpr PieceSize CombinationCountPieces{4096, 1};
// Lines of a saved register and records of an export, formatted in chunks that are written in
// their order (ParallelInOrder.h bounds how many are held at once).
inline constexpr PieceSize SavedLinePieces{4096, 0};
inline constexpr PieceSize ExportedRecordPieces{2048, 0};
// A file read into memory: pieces of a few megabytes keep every thread busy on a big file and
// cost one read on a small one.
inline constexpr PieceSize FileReadPieces{qsizetype(4) << 20, 0};
// Pages given back to the system before the program ends: a few megabytes (in pages) a piece.
inline constexpr PieceSize PageReleasePieces{1024, 2};
// The bytes of merge sources: about a megabyte a piece, many per thread for ten registers of
// 10^5 records. An exchange source comes as lines of a hundred bytes or so.
inline constexpr PieceSize MergeSourcePieces{qsizetype(1) << 20, 0};
inline constexpr PieceSize MergeExchangeLinePieces{(qsizetype(1) << 20) / 100, 0};
// The bytes of an exchange file read in parts, each from the start of a document on.
inline constexpr PieceSize ExchangeFilePieces{qsizetype(4) << 20, 0};
// Tables: rows of a table checked by the editor's rules, rows of the list made into CSV text
// (written in their order), and the bytes of a workbook's sheet read in parts.
inline constexpr PieceSize TableRowPieces{2048, 4};
inline constexpr PieceSize TableTextPieces{8192, 0};
inline constexpr PieceSize SheetBytePieces{qsizetype(1) << 20, 2};
// The list's order: items copied or packed, texts looked at one by one, collation keys built
// (a key costs microseconds), and the sort of pieces merged pairwise (one piece per thread).
inline constexpr PieceSize ListCopyPieces{65536, 4};
inline constexpr PieceSize ListTextPieces{16384, 4};
inline constexpr PieceSize CollationKeyPieces{4096, 4};
inline constexpr PieceSize ListSortPieces{65536, 1};

// amount bytes or items cut into pieces of size: amount / size.least of them, at least one (none
// for no work), at most size.perThread per worker thread. Piece p holds [begin(p), end(p)), the
// pieces about equal. Within a ParallelScope with a piece size, every piece holds that many.
class Pieces
{
public:
    Pieces(qsizetype amount, PieceSize size);

    qsizetype count() const { return m_count; }
    qsizetype begin(qsizetype piece) const { return m_amount * piece / m_count; }
    qsizetype end(qsizetype piece) const { return begin(piece + 1); }
    // The most any piece holds.
    qsizetype largest() const { return m_count > 0 ? (m_amount + m_count - 1) / m_count : 0; }

private:
    qsizetype m_amount;
    qsizetype m_count;
};

// Parts of a hash range whose per-piece results are gathered part by part, each part on a
// thread: one per worker thread, a single one when the work is a single piece.
qsizetype hashRangeParts(qsizetype pieces);

} // namespace veritan
