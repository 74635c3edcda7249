#include "register/RegisterFile.h"

#include "core/Parallel.h"
#include "core/ParallelInOrder.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "io/FileWriteback.h"
#include "io/GeneratedFile.h"
#include "io/LineCursor.h"
#include "io/MappedFile.h"
#include "io/ReadableFile.h"
#include "io/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include <unistd.h>

namespace veritan {

QString registerHeading()
{
    return QStringLiteral("<Список выданных документов>");
}

// A file whose record text sits only in lines that begin with "<" would open as an empty
// register.
QString noRecordsMessage(const QString& path)
{
    return QStringLiteral("Файл \"") + QDir::toNativeSeparators(path) +
           QStringLiteral("\" не открыт: в нём есть текст записей, но ни одна строка не "
                          "прочитана как запись (все такие строки начинаются с \"<\")");
}

namespace {

// Hands every record line of text to onLine; true when a skipped line holds a field separator.
template <typename OnLine> bool forEachRecordLine(QByteArrayView text, OnLine&& onLine)
{
    LineCursor cursor(text);
    QByteArrayView line;
    bool skippedRecordText = false;
    while (cursor.next(line)) {
        if (line.isEmpty())
            continue;
        if (line.front() == '<')
            skippedRecordText = skippedRecordText || line.contains(FieldSeparator);
        else
            onLine(line);
    }
    return skippedRecordText;
}

} // namespace

QString readRegisterLines(const QString& path, QByteArray& buffer,
                          const std::function<void(QByteArrayView)>& onLine)
{
    QFile file;
    if (const QString error = openRegularFile(file, path, RegisterFileMaxBytes); !error.isEmpty())
        return error;
    const qint64 fileSize = file.size();
    if (fileSize > qint64(std::numeric_limits<int>::max()))
        return cannotReadMessage(path, QStringLiteral("файл слишком велик"));
    // resize keeps the memory of a buffer used before, so reading file after file into it
    // touches no new pages.
    buffer.resize(qsizetype(fileSize));
    qint64 got = 0;
    while (got < fileSize) {
        const qint64 n = file.read(buffer.data() + got, fileSize - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (file.error() != QFileDevice::NoError || got != fileSize) {
        buffer.resize(0);
        return cannotReadMessage(path, file.errorString());
    }
    qsizetype records = 0;
    const bool skipped = forEachRecordLine(withoutByteOrderMark(buffer), [&](QByteArrayView line) {
        ++records;
        onLine(line);
    });
    return records == 0 && skipped ? noRecordsMessage(path) : QString();
}

ReadRegisterResult readRegisterFile(const QString& path)
{
    // The file is mapped, and each record line refers into the mapping: no line is copied or
    // allocated on its own until it changes.
    ReadRegisterResult result;
    auto mapped = std::make_shared<MappedFile>();
    result.error = mapped->open(path, RegisterFileMaxBytes);
    if (!result.error.isEmpty())
        return result;
    const QByteArrayView text = withoutByteOrderMark(mapped->bytes());

    // Pieces of a few megabytes each, several per thread so that a slow thread holds up little;
    // the lines of each piece are collected apart and put together in file order.
    constexpr qsizetype PieceBytes = 4 << 20;
    const int parts =
        int(qBound(qsizetype(1), text.size() / PieceBytes, qsizetype(workerCount()) * 4));
    const QList<QByteArrayView> pieces = cutAtLineEnds(text, parts);
    std::vector<std::vector<QByteArrayView>> linesOf(size_t(pieces.size()));
    std::vector<char> skippedIn(size_t(pieces.size()), 0);
    runParallel(pieces.size(), [&](qsizetype p) {
        std::vector<QByteArrayView>& lines = linesOf[size_t(p)];
        // Record lines average about a hundred bytes.
        lines.reserve(size_t(pieces.at(p).size() / 64 + 16));
        skippedIn[size_t(p)] =
            forEachRecordLine(pieces.at(p), [&](QByteArrayView line) { lines.push_back(line); });
    });
    std::vector<qsizetype> firstOf(pieces.size() + 1, 0);
    for (size_t p = 0; p < linesOf.size(); ++p)
        firstOf[p + 1] = firstOf[p] + qsizetype(linesOf[p].size());
    const qsizetype total = firstOf.back();
    if (total == 0 && std::find(skippedIn.begin(), skippedIn.end(), 1) != skippedIn.end()) {
        result.error = noRecordsMessage(path);
        return result;
    }
    // The list's storage is taken uninitialised and every thread constructs the lines of its
    // pieces in place: a resize would first clear the whole list on this thread alone.
    QPair<QTypedArrayData<QByteArray>*, QByteArray*> block =
        QTypedArrayData<QByteArray>::allocate(total);
    if (total > 0 && !block.second)
        throw std::bad_alloc();
    QByteArray* out = block.second;
    runParallel(pieces.size(), [&](qsizetype p) {
        QByteArray* at = out + firstOf[size_t(p)];
        for (const QByteArrayView line : linesOf[size_t(p)])
            new (at++) QByteArray(QByteArray::fromRawData(line.data(), line.size()));
        linesOf[size_t(p)] = {};
    });
    result.lines = QList<QByteArray>(QArrayDataPointer<QByteArray>(block, total));
    result.storage = std::move(mapped);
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
    // The lines are gathered on every core into buffers of some thousands of lines and written
    // in their order. Chunk c fills buffer c % ahead, free again by then: no chunk starts more
    // than ahead chunks beyond the last one written. The disk starts on what is written while
    // the rest is formatted, so that the sync of the commit has little left to do.
    constexpr qsizetype LinesPerChunk = 16384;
    const qsizetype chunks = (lines.size() + LinesPerChunk - 1) / LinesPerChunk;
    const qsizetype ahead = 2 * qsizetype(workerCount());
    std::vector<QByteArray> buffers(size_t(qMin(chunks, ahead)));
    FileWriteback writeback(file);
    if (!failed)
        runParallelInOrder(
            chunks, ahead,
            [&](qsizetype c) {
                const qsizetype begin = c * LinesPerChunk;
                const qsizetype end = qMin(lines.size(), begin + LinesPerChunk);
                qsizetype size = 0;
                for (qsizetype i = begin; i < end; ++i)
                    size += lines.at(i).size() + 2;
                QByteArray& buffer = buffers[size_t(c % ahead)];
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
            [&](qsizetype c) {
                const QByteArray& buffer = buffers[size_t(c % ahead)];
                if (!writeFully(file, buffer)) {
                    failed = true;
                    return false;
                }
                writeback.written(buffer.size());
                if (onLine) {
                    const qsizetype end = qMin(lines.size(), (c + 1) * LinesPerChunk);
                    for (qsizetype i = c * LinesPerChunk; i < end; ++i)
                        onLine(i);
                }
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
