// The sources of one merge, each read once and kept until the result is written: registers and
// older files as their bytes, exchange files as the register lines they were read as. Every source is
// cut into pieces at line ends, so that the work on its records spreads over all cores while
// the results are still taken up in file order.
#pragma once

#include "merge/TarvikFile.h"
#include "register/DocumentRecord.h"
#include "register/RecordLines.h"
#include "io/LineCursor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace veritan {

class Classifiers;
class FileSnapshot;
class MergeTypeIndex;

class MergeSources
{
public:
    enum class Kind {
        Register, // ".diplom": a line that is empty or begins with "<" is no record
        Exchange, // ".xml": the lines it was read as, taken like those of a register
        Legacy,   // ".tarvik": every line after "~DIP~" is a record, an empty one too
        Other,    // merged as no records at all
    };

    struct Source
    {
        QString path;
        Kind kind = Kind::Other;
        QString error; // why the file could not be read, or empty
        std::unique_ptr<FileSnapshot> snapshot;
        std::unique_ptr<TarvikFile> legacy;
        QList<QByteArray> exchangeLines;
        qsizetype firstPiece = 0;
        qsizetype pieceCount = 0;
    };

    struct Piece
    {
        qsizetype source = 0;
        QByteArrayView text;                    // the lines of a register or an older file
        qsizetype firstLine = 0, lineCount = 0; // the lines of an exchange file
    };

    MergeSources();
    ~MergeSources();
    MergeSources(const MergeSources&) = delete;
    MergeSources& operator=(const MergeSources&) = delete;

    // Opens every file in order, cutting each into pieces (MergeSourcePieces). A file that
    // cannot be read keeps its error in its Source and gives no pieces. exchangeLines holds the
    // lines of every exchange file, by path, read before.
    void open(const QStringList& paths, const QHash<QString, QList<QByteArray>>& exchangeLines);

    qsizetype sourceCount() const { return qsizetype(m_sources.size()); }
    const Source& source(qsizetype i) const { return m_sources[size_t(i)]; }
    qsizetype pieceCount() const { return qsizetype(m_pieces.size()); }
    const Piece& piece(qsizetype p) const { return m_pieces[size_t(p)]; }
    Kind kindOf(qsizetype p) const { return source(piece(p).source).kind; }

    // Hands each record line of piece p to onLine, in file order, and tells what they came to:
    // a register's lines as RecordLines.h has them, an exchange file's the same way (no text of
    // its is passed over unread), an older file's every line.
    template <typename OnLine>
    RecordLineTally forEachRecordLine(qsizetype p, OnLine&& onLine) const;

    // The merge key of a record line of a source of this kind, written into key.
    // The kind of a source, by the extension of its name.
    static Kind kindOfFile(const QString& path);
    static void writeKey(QByteArray& key, Kind kind, QByteArrayView line, MergeTypeIndex& types);

    // The register lines piece p adds to the result, each ended by CR LF; not for older files.
    QByteArray resultLines(qsizetype p) const;
    // Whether piece p adds itself unchanged to the result: every line a record ended by CR LF.
    bool addsItselfUnchanged(qsizetype p) const;

private:
    std::vector<Source> m_sources;
    std::vector<Piece> m_pieces;
};

template <typename OnLine>
RecordLineTally MergeSources::forEachRecordLine(qsizetype p, OnLine&& onLine) const
{
    const Piece& pc = piece(p);
    const Source& s = source(pc.source);
    RecordLineTally tally;
    if (s.kind == Kind::Exchange) {
        for (qsizetype i = pc.firstLine; i < pc.firstLine + pc.lineCount; ++i) {
            const QByteArray& line = s.exchangeLines.at(i);
            if (isRecordLine(line)) {
                ++tally.records;
                onLine(QByteArrayView(line));
            }
        }
        return tally;
    }
    // One walk for both kinds, so that the walk's step is made in place.
    LineCursor cursor(pc.text);
    QByteArrayView line;
    while (cursor.next(line)) {
        if (s.kind == Kind::Legacy) {
            ++tally.records;
            onLine(line);
        } else {
            tally.take(line, onLine);
        }
    }
    return tally;
}

} // namespace veritan
