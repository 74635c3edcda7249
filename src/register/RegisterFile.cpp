#include "register/RegisterFile.h"

#include "register/Cp1251.h"
#include "register/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace veritan {

QString registerHeading()
{
    return QStringLiteral("<Список выданных документов>");
}

ReadRegisterResult ReadDiplomFile(const QString& path)
{
    ReadRegisterResult result;
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        result.error = cannotReadMessage(path, QStringLiteral("файл не найден"));
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = cannotReadMessage(path, file.errorString());
        return result;
    }
    // Read in large blocks: a line may cross a block boundary, so the tail is carried over.
    constexpr qint64 BlockSize = 4 << 20;
    QByteArray carry;
    QByteArray block;
    const auto takeLine = [&](QByteArrayView line) {
        if (!line.isEmpty() && line.front() != '<')
            result.lines.append(line.toByteArray());
    };
    result.lines.reserve(qsizetype(file.size() / 100) + 16);
    while (true) {
        block = file.read(BlockSize);
        if (file.error() != QFileDevice::NoError) {
            result.lines = {};
            result.error = cannotReadMessage(path, file.errorString());
            return result;
        }
        if (block.isEmpty())
            break;
        qsizetype begin = 0;
        const qsizetype size = block.size();
        while (begin < size) {
            const void* hit = memchr(block.constData() + begin, '\n', size_t(size - begin));
            if (!hit) {
                carry.append(QByteArrayView(block).sliced(begin));
                break;
            }
            const qsizetype end = static_cast<const char*>(hit) - block.constData();
            QByteArrayView line = QByteArrayView(block).sliced(begin, end - begin);
            if (!carry.isEmpty()) {
                carry.append(line);
                line = carry;
            }
            if (line.endsWith('\r'))
                line.chop(1);
            takeLine(line);
            carry.clear();
            begin = end + 1;
        }
    }
    QByteArrayView last(carry);
    if (last.endsWith('\r'))
        last.chop(1);
    takeLine(last);
    result.lines.squeeze();
    return result;
}

QString writeRegisterFile(const QString& path, const QList<QByteArray>& lines,
                          const std::function<void(qsizetype)>& onLine)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return cannotWriteMessage(path, file.errorString());
    // Lines are gathered in a buffer of a few megabytes that is written whenever it fills.
    constexpr qsizetype BufferSize = 2 << 20;
    QByteArray buffer(BufferSize, Qt::Uninitialized);
    qsizetype used = 0;
    bool failed = false;
    auto put = [&](const char* data, qsizetype size) {
        if (used + size > buffer.size()) {
            failed = failed || file.write(buffer.constData(), used) != used;
            used = 0;
            if (size > buffer.size()) {
                failed = failed || file.write(data, size) != size;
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
        failed = file.write(buffer.constData(), used) != used;
    if (failed) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return cannotWriteMessage(path, reason);
    }
    if (!file.commit())
        return cannotWriteMessage(path, file.errorString());
    return {};
}

bool keepTempCopy(const QString& path)
{
    const QString temp = path + QStringLiteral(".temp");
    if (QFileInfo::exists(temp) || QFileInfo(temp).isSymLink() || !QFileInfo(path).isFile())
        return false;
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(temp).constData()) == 0)
        return true;
    return QFile::copy(path, temp);
}

} // namespace veritan
