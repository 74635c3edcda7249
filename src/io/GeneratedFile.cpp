#include "io/GeneratedFile.h"

#include "io/TextFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veritan {
namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// The mode a new file gets from the process's umask.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

QString generatedFileRefusal(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {}; // nothing there yet (or the folder is missing, which the write then reports)
    if (S_ISREG(st.st_mode))
        return {};
    const QString what = S_ISLNK(st.st_mode) ? QStringLiteral("символическая ссылка")
                         : S_ISDIR(st.st_mode)  ? QStringLiteral("папка")
                         : S_ISFIFO(st.st_mode) ? QStringLiteral("канал (FIFO)")
                                                : QStringLiteral("устройство или сокет");
    return cannotWriteMessage(path, QStringLiteral("под этим именем уже есть ") + what +
                                        QStringLiteral(", а не обычный файл; она не изменена"));
}

GeneratedFile::GeneratedFile(const QString& path, Durability durability)
    : m_path(path), m_durability(durability)
{
}

GeneratedFile::~GeneratedFile()
{
    cancelWriting();
}

QString GeneratedFile::openNew()
{
    if (const QString refusal = generatedFileRefusal(m_path); !refusal.isEmpty())
        return refusal;
    const QFileInfo info(m_path);
    // mkostemp creates the file with O_EXCL: it never opens anything that already exists, a
    // link included.
    QByteArray pattern = QFile::encodeName(
        QDir(info.absolutePath()).filePath(QStringLiteral(".") + info.fileName()));
    pattern += ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return cannotWriteMessage(m_path, systemReason(errno));
    struct stat old = {};
    const bool replaces = ::lstat(QFile::encodeName(m_path).constData(), &old) == 0;
    ::fchmod(fd, replaces ? (old.st_mode & 07777) : newFileMode());
    m_temp = pattern;
    if (!QFile::open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        const QString reason = errorString();
        ::close(fd);
        cancelWriting();
        return cannotWriteMessage(m_path, reason);
    }
    return {};
}

QString GeneratedFile::commit()
{
    if (m_temp.isEmpty())
        return cannotWriteMessage(m_path, QStringLiteral("файл не открыт"));
    QString reason;
    if (!flush())
        reason = errorString();
    else if (m_durability == Durability::WaitForDisk && ::fdatasync(handle()) != 0)
        reason = systemReason(errno);
    QFile::close();
    // The name is checked again just before the rename; rename() itself replaces whatever
    // stands under the name and never writes through it.
    if (reason.isEmpty()) {
        if (const QString refusal = generatedFileRefusal(m_path); !refusal.isEmpty()) {
            cancelWriting();
            return refusal;
        }
        if (::rename(m_temp.constData(), QFile::encodeName(m_path).constData()) == 0) {
            m_temp.clear();
            return {};
        }
        reason = systemReason(errno);
    }
    cancelWriting();
    return cannotWriteMessage(m_path, reason);
}

void GeneratedFile::cancelWriting()
{
    if (isOpen())
        QFile::close();
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
}

QString writeGeneratedFile(const QString& path, const QByteArray& content)
{
    GeneratedFile file(path);
    if (QString error = file.openNew(); !error.isEmpty())
        return error;
    if (!writeFully(file, content)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return cannotWriteMessage(path, reason);
    }
    return file.commit();
}

} // namespace veritan
