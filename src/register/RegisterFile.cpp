#include "register/RegisterFile.h"

#include "register/Cp1251.h"
#include "register/ReadableFile.h"
#include "register/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>

#include <unistd.h>

namespace veritan {

QString registerHeading()
{
    return QStringLiteral("<Список выданных документов>");
}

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
    const char* data = buffer.constData();
    const qsizetype size = buffer.size();
    qsizetype begin = 0;
    while (begin < size) {
        const void* hit = memchr(data + begin, '\n', size_t(size - begin));
        const qsizetype end = hit ? static_cast<const char*>(hit) - data : size;
        qsizetype lineEnd = end;
        if (lineEnd > begin && data[lineEnd - 1] == '\r')
            --lineEnd;
        if (lineEnd > begin && data[begin] != '<')
            onLine(QByteArrayView(data + begin, lineEnd - begin));
        begin = end + 1;
    }
    return {};
}

ReadRegisterResult ReadDiplomFile(const QString& path)
{
    // The whole file is read into one block, and each record line refers into it: no line is
    // copied or allocated on its own until it changes.
    ReadRegisterResult result;
    // Generous: pages of the list that are never filled are never touched either.
    result.lines.reserve(qsizetype(qMin<qint64>(QFileInfo(path).size() / 40 + 16, 1 << 26)));
    result.error = readRegisterLines(path, result.storage, [&](QByteArrayView line) {
        result.lines.append(QByteArray::fromRawData(line.data(), line.size()));
    });
    if (!result.error.isEmpty()) {
        result.lines = {};
        result.storage = {};
    }
    return result;
}

QString writeRegisterFile(const QString& path, const QList<QByteArray>& lines,
                          const std::function<void(qsizetype)>& onLine,
                          const std::function<QString()>& mayReplace)
{
    QSaveFile file(path);
    if (!openSaveFile(file))
        return cannotWriteMessage(path, file.errorString());
    // Lines are gathered in a buffer of a few megabytes that is written whenever it fills.
    constexpr qsizetype BufferSize = 2 << 20;
    QByteArray buffer(BufferSize, Qt::Uninitialized);
    qsizetype used = 0;
    bool failed = false;
    auto put = [&](const char* data, qsizetype size) {
        if (used + size > buffer.size()) {
            failed = failed || !writeFully(file, buffer.constData(), used);
            used = 0;
            if (size > buffer.size()) {
                failed = failed || !writeFully(file, data, size);
                return;
            }
        }
        memcpy(buffer.data() + used, data, size_t(size));
        used += size;
    };
    const QByteArray heading = cp1251::encode(registerHeading());
    put(heading.constData(), heading.size());
    put("\r\n", 2);
    for (qsizetype i = 0; i < lines.size() && !failed; ++i) {
        const QByteArray& line = lines.at(i);
        put(line.constData(), line.size());
        put("\r\n", 2);
        if (onLine)
            onLine(i);
    }
    if (!failed && used > 0)
        failed = !writeFully(file, buffer.constData(), used);
    if (failed) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return cannotWriteMessage(path, reason);
    }
    if (mayReplace) {
        if (QString refusal = mayReplace(); !refusal.isEmpty()) {
            file.cancelWriting();
            return refusal;
        }
    }
    return commitSaveFile(file);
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
    return QFile::copy(path, temp);
}

} // namespace veritan
