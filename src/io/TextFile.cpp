#include "io/TextFile.h"

#include "io/GeneratedFile.h"
#include "io/LineCursor.h"
#include "io/ReadableFile.h"

#include <QDir>
#include <QFile>

namespace veritan {

void splitTextLines(QByteArrayView data, const std::function<void(QByteArrayView)>& onLine)
{
    LineCursor cursor(withoutByteOrderMark(data));
    QByteArrayView line;
    while (cursor.next(line))
        onLine(line);
}

TextLinesResult readTextLines(const QString& path)
{
    TextLinesResult result;
    QFile file;
    result.error = openRegularFile(file, path, ReferenceFileMaxBytes);
    if (!result.error.isEmpty())
        return result;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = cannotReadMessage(path, file.errorString());
        return result;
    }
    splitTextLines(data, [&](QByteArrayView line) { result.lines.append(line.toByteArray()); });
    return result;
}

QString writeTextLines(const QString& path, const QList<QByteArray>& lines)
{
    QByteArray content = joinCrLf(lines);
    if (content.startsWith(ByteOrderMark))
        content.prepend(ByteOrderMark);
    return writeFileAtomically(path, content);
}

bool writeFully(QIODevice& out, const char* data, qint64 size)
{
    // At most 256 KiB a write: the system takes a large write into its cache in blocks of memory
    // as large as the write, and finding free memory that large (megabytes) can cost more than
    // the copy. Measured on this machine's ext4, 494 MB written 256 KiB at a time went in at
    // about 4 GB/s, 1 MiB or 4 MiB at a time often at 0.7 GB/s.
    constexpr qint64 Slice = qint64(256) << 10;
    while (size > 0) {
        const qint64 n = out.write(data, qMin(size, Slice));
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool writeFully(QIODevice& out, const QByteArray& data)
{
    return writeFully(out, data.constData(), data.size());
}

QString writeFileAtomically(const QString& path, const QByteArray& content, const OutputMode& mode)
{
    GeneratedFile file(path, mode, GeneratedFile::Durability::WaitForDisk,
                       GeneratedFile::AtLink::WriteWhereItPoints);
    if (QString error = file.openNew(); !error.isEmpty())
        return error;
    if (!writeFully(file, content)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return cannotWriteMessage(path, reason);
    }
    return file.commit();
}

QByteArray joinCrLf(const QList<QByteArray>& lines)
{
    QByteArray out;
    qsizetype size = 0;
    for (const auto& l : lines)
        size += l.size() + 2;
    out.reserve(size);
    for (const auto& l : lines) {
        out.append(l);
        out.append("\r\n", 2);
    }
    return out;
}

QString cannotReadMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось прочитать файл \"") + QDir::toNativeSeparators(path) +
           QStringLiteral("\": ") + reason;
}

QString cannotWriteMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось записать файл \"") + QDir::toNativeSeparators(path) +
           QStringLiteral("\": ") + reason;
}

} // namespace veritan
