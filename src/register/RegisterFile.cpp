#include "register/RegisterFile.h"

#include "core/ListInPlace.h"
#include "core/Parallel.h"
#include "core/ParallelInOrder.h"
#include "core/Prefault.h"
#include "core/WorkPieces.h"
#include "io/Cp1251.h"
#include "io/FileSnapshot.h"
#include "io/FileWriteback.h"
#include "io/GeneratedFile.h"
#include "io/LineCursor.h"
#include "io/ReadableFile.h"
#include "io/TextFile.h"
#include "register/DocumentRecord.h"
#include "register/RecordLines.h"

#include <QFile>
#include <QFileInfo>

#include <new>
#include <vector>

#include <unistd.h>

namespace veritan {

QString registerHeading()
{
    return QStringLiteral("<Список выданных документов>");
}

namespace {

// Cuts each piece of a register file into its lines as soon as the piece is read. A piece holds
// the lines between its first line end and its last; the line before its first line end began
// in an earlier piece (or is the file's first), and is put together once all are read.
class LineCutter : public FileSnapshot::PieceReader
{
public:
    // A line by where it starts in its piece and its length: half the size of a view, and
    // every byte of it memory the reading fills anew. A piece is some megabytes.
    struct Span
    {
        quint32 start;
        quint32 length;
    };
    struct Piece
    {
        qsizetype offset = 0;
        qsizetype firstEnd = -1; // the first CR or LF in the piece, from its start; -1: none
        qsizetype lastEnd = -1;  // the last one
        std::vector<Span> lines; // the record lines after firstEnd, up to lastEnd
        RecordLineTally tally;
    };
    std::vector<Piece> pieces;

    void begin(qsizetype count) override { pieces.assign(size_t(count), Piece()); }
    void piece(qsizetype index, qsizetype offset, QByteArrayView bytes) override
    {
        Piece& p = pieces[size_t(index)];
        p.offset = offset;
        // Record lines average about a hundred bytes.
        p.lines.reserve(size_t(bytes.size() / 64 + 16));
        qsizetype last = -1;
        forEachLineEnd(bytes, [&](qsizetype end) {
            if (last >= 0)
                p.tally.take(bytes.sliced(last + 1, end - last - 1), [&](QByteArrayView line) {
                    p.lines.push_back({quint32(line.data() - bytes.data()), quint32(line.size())});
                });
            else
                p.firstEnd = end;
            last = end;
        });
        p.lastEnd = last;
    }
};

} // namespace

ReadRegisterResult readRegisterFile(const QString& path)
{
    // The file is read into memory of our own, and each record line refers into it: no line is
    // copied or allocated on its own until it changes. Each piece is cut into its lines on the
    // thread that read it, while its bytes are in the caches.
    ReadRegisterResult result;
    auto snapshot = std::make_shared<FileSnapshot>();
    LineCutter cutter;
    result.error = snapshot->read(path, RegisterFileMaxBytes, cutter);
    if (!result.error.isEmpty())
        return result;
    const QByteArrayView text = snapshot->bytes();
    std::vector<LineCutter::Piece>& pieces = cutter.pieces;

    // The lines that cross into a piece, or end the file, are put together here, in file
    // order: the one before each piece's first line end goes before that piece's lines.
    const size_t count = pieces.size();
    std::vector<QByteArrayView> headOf(count);
    std::vector<bool> hasHead(count, false);
    RecordLineTally tally;
    qsizetype start = text.size() - withoutByteOrderMark(text).size();
    for (size_t p = 0; p < count; ++p) {
        const LineCutter::Piece& piece = pieces[p];
        tally.add(piece.tally);
        if (piece.firstEnd < 0)
            continue; // the piece lies within one line
        const qsizetype end = piece.offset + piece.firstEnd;
        tally.take(text.sliced(start, end - start), [&](QByteArrayView line) {
            headOf[p] = line;
            hasHead[p] = true;
        });
        start = piece.offset + piece.lastEnd + 1;
    }
    // Text after the last line end is a line of its own.
    QByteArrayView tail;
    bool hasTail = false;
    if (start < text.size())
        tally.take(text.sliced(start), [&](QByteArrayView line) {
            tail = line;
            hasTail = true;
        });
    result.error = recordLinesError(path, tally);
    if (!result.error.isEmpty())
        return result;

    std::vector<qsizetype> firstOf(count + 1, 0);
    for (size_t p = 0; p < count; ++p)
        firstOf[p + 1] = firstOf[p] + (hasHead[p] ? 1 : 0) + qsizetype(pieces[p].lines.size());
    const qsizetype total = firstOf.back() + (hasTail ? 1 : 0);
    // Every thread constructs the lines of its pieces in place in the list.
    const auto lineOf = [](QByteArrayView line) {
        return QByteArray::fromRawData(line.data(), line.size());
    };
    result.lines = listConstructedInPlace<QByteArray>(total, [&](QByteArray* out) {
        runParallel(qsizetype(count), [&](qsizetype p) {
            QByteArray* at = out + firstOf[size_t(p)];
            std::vector<LineCutter::Span>& lines = pieces[size_t(p)].lines;
            const char* const base = text.data() + pieces[size_t(p)].offset;
            prefaultForWriting(at, size_t(firstOf[size_t(p) + 1] - firstOf[size_t(p)]) *
                                       sizeof(QByteArray));
            if (hasHead[size_t(p)])
                new (at++) QByteArray(lineOf(headOf[size_t(p)]));
            for (const LineCutter::Span line : lines)
                new (at++) QByteArray(lineOf(QByteArrayView(base + line.start, line.length)));
            lines = {};
        });
        if (hasTail)
            new (out + firstOf.back()) QByteArray(lineOf(tail));
    });
    result.storage = std::move(snapshot);
    return result;
}

QString writeRegisterFile(const QString& path, const QList<QByteArray>& lines,
                          const std::function<void(qsizetype)>& onLine,
                          const std::function<QString()>& mayReplace, const OutputMode& mode)
{
    GeneratedFile file(path, mode, GeneratedFile::Durability::WaitForDisk,
                       GeneratedFile::AtLink::WriteWhereItPoints);
    if (QString error = file.openNew(); !error.isEmpty())
        return error;
    const QByteArray heading = cp1251::encode(registerHeading()) + "\r\n";
    bool failed = !writeFully(file, heading);
    // The lines are gathered on every core in chunks of some thousands of lines and written in
    // their order. The disk starts on what is written while the rest is formatted, so that the
    // sync of the commit has little left to do.
    const Pieces chunks(lines.size(), SavedLinePieces);
    FileWriteback writeback(file);
    if (!failed)
        writeChunksInOrder<QByteArray>(
            chunks.count(),
            [&](QByteArray& buffer, qsizetype c) {
                const qsizetype begin = chunks.begin(c), end = chunks.end(c);
                qsizetype size = 0;
                for (qsizetype i = begin; i < end; ++i)
                    size += lines.at(i).size() + 2;
                // resize keeps the buffer's memory from its last chunk.
                buffer.resize(size);
                char* at = buffer.data();
                for (qsizetype i = begin; i < end; ++i) {
                    const QByteArray& line = lines.at(i);
                    memcpy(at, line.constData(), size_t(line.size()));
                    at += line.size();
                    *at++ = '\r';
                    *at++ = '\n';
                }
            },
            [&](const QByteArray& buffer, qsizetype c) {
                if (!writeFully(file, buffer)) {
                    failed = true;
                    return false;
                }
                writeback.written(buffer.size());
                if (onLine)
                    for (qsizetype i = chunks.begin(c); i < chunks.end(c); ++i)
                        onLine(i);
                return true;
            });
    if (failed) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return cannotWriteMessage(path, reason);
    }
    return file.commit(mayReplace);
}

bool keepTempCopy(const QString& registerPath)
{
    // A save through a symbolic link replaces the file it points to; that file is what to keep.
    // (A hard link made of the link itself would only be a second link.)
    const QFileInfo info(registerPath);
    const QString path = info.isSymLink() ? info.canonicalFilePath() : registerPath;
    const QString temp = path + QStringLiteral(".temp");
    if (path.isEmpty() || QFileInfo::exists(temp) || QFileInfo(temp).isSymLink() ||
        !QFileInfo(path).isFile())
        return false;
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(temp).constData()) == 0)
        return true;
    return writeGeneratedCopy(path, temp, OutputMode::asPrivateAs(path)).isEmpty();
}

} // namespace veritan
