/*
 * Loads the files of a merge and cuts them into pieces that can be worked on separately. open
 * fills m_sources and m_pieces in file order; the other methods then take a piece number and walk
 * its lines through forEachRecordLine or a LineCursor. Pieces of registers and older files are
 * views into memory owned by their Source, so they are valid only until the next open or the end
 * of this object.
 */
#include "merge/MergeSources.h"

#include "core/Parallel.h"
#include "core/WorkPieces.h"
#include "merge/MergeKey.h"
#include "merge/MergeTypeIndex.h"
#include "io/FileSnapshot.h"
#include "io/ReadableFile.h"

#include <QFileInfo>

#include <cstring>

namespace veritan {
MergeSources::Kind MergeSources::kindOfFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toUpper();
    if (suffix == u"DIPLOM")
        return MergeSources::Kind::Register;
    if (suffix == u"XML")
        return MergeSources::Kind::Exchange;
    if (suffix == u"TARVIK")
        return MergeSources::Kind::Legacy;
    return MergeSources::Kind::Other;
}

MergeSources::MergeSources() = default;
// Defined here, where FileSnapshot is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it.
MergeSources::~MergeSources() = default;

void MergeSources::open(const QStringList& paths,
                        const QHash<QString, QList<QByteArray>>& exchangeLines)
{
    m_sources.clear();
    m_pieces.clear();
    // The vector gets its full size at once, so the reference s and the sources already filled are
    // not moved while the loop runs.
    m_sources.resize(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        Source& s = m_sources[size_t(i)];
        s.path = paths.at(i);
        s.kind = kindOfFile(s.path);
        s.firstPiece = pieceCount();
        QByteArrayView text;
        switch (s.kind) {
        case Kind::Register:
            s.snapshot = std::make_unique<FileSnapshot>();
            s.error = s.snapshot->read(s.path, RegisterFileMaxBytes);
            text = withoutByteOrderMark(s.snapshot->bytes());
            break;
        case Kind::Legacy:
            s.legacy = std::make_unique<TarvikFile>();
            s.error = s.legacy->open(s.path);
            text = s.legacy->recordText();
            break;
        case Kind::Exchange: {
            s.exchangeLines = exchangeLines.value(s.path);
            // Exchange lines are already separate, so a piece is a range of line indexes and its
            // text view stays empty.
            const Pieces cut(s.exchangeLines.size(), MergeExchangeLinePieces);
            for (qsizetype p = 0; p < cut.count(); ++p)
                m_pieces.push_back({i, {}, cut.begin(p), cut.end(p) - cut.begin(p)});
            break;
        }
        case Kind::Other:
            break;
        }
        // The source keeps its error, and its pieceCount stays 0.
        if (!s.error.isEmpty())
            continue;
        if (s.kind == Kind::Register || s.kind == Kind::Legacy) {
            const int parts = int(Pieces(text.size(), MergeSourcePieces).count());
            for (const QByteArrayView cut : cutAtLineEnds(text, parts))
                if (!cut.isEmpty())
                    m_pieces.push_back({i, cut, 0, 0});
        }
        s.pieceCount = pieceCount() - s.firstPiece;
    }
}

void MergeSources::writeKey(QByteArray& key, Kind kind, QByteArrayView line, MergeTypeIndex& types)
{
    if (kind == Kind::Legacy) {
        const LegacyFieldViews f = splitLegacyRecordViews(line);
        MergeKey::writeLegacyRecord(key, types.of(f[LegacyTypeName]), f[LegacySer], f[LegacyNum]);
    } else {
        const RecordCuts f(line);
        MergeKey::writeRegisterRecord(key, types.of(f[DocType]), f[DocSeries], f[DocNumber],
                                      f[School]);
    }
}

// Two walks over the same lines: the first adds up the size, the second fills the buffer, which
// starts uninitialized. Both must see the same lines, or bytes would be left unset or written past
// the end.
QByteArray MergeSources::resultLines(qsizetype p) const
{
    qsizetype size = 0;
    forEachRecordLine(p, [&](QByteArrayView line) { size += line.size() + 2; });
    QByteArray lines(size, Qt::Uninitialized);
    char* out = lines.data();
    forEachRecordLine(p, [&](QByteArrayView line) {
        if (!line.isEmpty())
            std::memcpy(out, line.data(), size_t(line.size()));
        out += line.size();
        *out++ = '\r';
        *out++ = '\n';
    });
    return lines;
}

// One line that is no record, or that lacks its CR LF, is enough for false. A last line "abc"
// without an ending leaves 0 bytes after it, and "abc" with a bare LF leaves 1, so both fail the
// test for 2. A register piece without lines gives true.
bool MergeSources::addsItselfUnchanged(qsizetype p) const
{
    const Piece& pc = piece(p);
    if (kindOf(p) != Kind::Register)
        return false;
    const char* const end = pc.text.data() + pc.text.size();
    LineCursor cursor(pc.text);
    QByteArrayView line;
    while (cursor.next(line)) {
        const char* const after = line.data() + line.size();
        if (!isRecordLine(line) || end - after < 2 || after[0] != '\r' || after[1] != '\n')
            return false;
    }
    return true;
}

} // namespace veritan
