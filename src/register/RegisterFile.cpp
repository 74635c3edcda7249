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

ReadRegisterResult readRegisterFile(const QString& path)
{
    // The file is read into memory of our own, and each record line refers into it: no line is
    // copied or allocated on its own until it changes.
    ReadRegisterResult result;
    auto snapshot = std::make_shared<FileSnapshot>();
    result.error = snapshot->read(path, RegisterFileMaxBytes);
    if (!result.error.isEmpty())
        return result;
    const QByteArrayView text = withoutByteOrderMark(snapshot->bytes());

    // The lines of each piece are collected apart and put together in file order.
    const QList<QByteArrayView> pieces =
        cutAtLineEnds(text, int(Pieces(text.size(), RegisterTextPieces).count()));
    std::vector<std::vector<QByteArrayView>> linesOf(size_t(pieces.size()));
    std::vector<RecordLineTally> tallyOf(size_t(pieces.size()));
    runParallel(pieces.size(), [&](qsizetype p) {
        std::vector<QByteArrayView>& lines = linesOf[size_t(p)];
        // Record lines average about a hundred bytes.
        lines.reserve(size_t(pieces.at(p).size() / 64 + 16));
        tallyOf[size_t(p)] =
            forEachRecordLine(pieces.at(p), [&](QByteArrayView line) { lines.push_back(line); });
    });
    std::vector<qsizetype> firstOf(pieces.size() + 1, 0);
    RecordLineTally tally;
    for (size_t p = 0; p < linesOf.size(); ++p) {
        firstOf[p + 1] = firstOf[p] + qsizetype(linesOf[p].size());
        tally.add(tallyOf[p]);
    }
    const qsizetype total = firstOf.back();
    result.error = recordLinesError(path, tally);
    if (!result.error.isEmpty())
        return result;
    // Every thread constructs the lines of its pieces in place in the list.
    result.lines = listConstructedInPlace<QByteArray>(total, [&](QByteArray* out) {
        runParallel(pieces.size(), [&](qsizetype p) {
            QByteArray* at = out + firstOf[size_t(p)];
            prefaultForWriting(at, linesOf[size_t(p)].size() * sizeof(QByteArray));
            for (const QByteArrayView line : linesOf[size_t(p)])
                new (at++) QByteArray(QByteArray::fromRawData(line.data(), line.size()));
            linesOf[size_t(p)] = {};
        });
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
