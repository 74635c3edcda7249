#include "register/RegisterLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veritan {
namespace {

QString userName()
{
    if (const passwd* pw = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::getuid());
}

QString hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return QStringLiteral("?");
    return QString::fromLocal8Bit(name);
}

// The holder as the lock file names it: "user@host, процесс N". A lock file is small; more than
// a few hundred bytes is not read.
QString holderOf(int fd)
{
    char text[512] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    const QStringList parts =
        QString::fromUtf8(text, n > 0 ? n : 0).split(u'\n', Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return QStringLiteral("другая программа");
    return parts.at(0) + u'@' + parts.at(1) + QStringLiteral(", процесс ") + parts.at(2);
}

} // namespace

QString RegisterLock::lockPathFor(const QString& registerPath)
{
    // Two names of one file (a link and its target) share one lock.
    const QFileInfo info(registerPath);
    const QString canonical = info.canonicalFilePath();
    const QString real = canonical.isEmpty()
                             ? QDir(info.absoluteDir().canonicalPath()).filePath(info.fileName())
                             : canonical;
    return real + QStringLiteral(".lock");
}

RegisterLock::Attempt RegisterLock::acquire(const QString& registerPath)
{
    Attempt attempt;
    const QString lockPath = lockPathFor(registerPath);
    const QByteArray native = QFile::encodeName(lockPath);
    // The lock file may be removed by its holder between open and flock; the lock then sits on
    // a file no longer under the name, so the name is checked after locking and tried again.
    for (int tries = 0; tries < 16; ++tries) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return attempt;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK)
                attempt.holder = holderOf(fd);
            ::close(fd);
            return attempt;
        }
        struct stat opened = {}, named = {};
        if (::fstat(fd, &opened) != 0 || ::lstat(native.constData(), &named) != 0 ||
            opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        const QByteArray who =
            (userName() + u'\n' + hostName() + u'\n' + QString::number(qint64(::getpid())) + u'\n')
                .toUtf8();
        // Should this fail, the lock holds all the same; others then see an unknown holder.
        [[maybe_unused]] const bool identified =
            ::ftruncate(fd, 0) == 0 &&
            ::pwrite(fd, who.constData(), size_t(who.size()), 0) == ssize_t(who.size());
        attempt.lock.reset(new RegisterLock(lockPath, fd));
        return attempt;
    }
    return attempt;
}

RegisterLock::~RegisterLock()
{
    // Removed while still held, so that nobody takes a lock on a file about to vanish unseen.
    ::unlink(QFile::encodeName(m_lockPath).constData());
    ::close(m_fd);
}

QString RegisterLock::heldQuestion(const QString& registerPath, const QString& holder)
{
    return QStringLiteral("Файл \"") + QDir::toNativeSeparators(registerPath) +
           QStringLiteral("\" сейчас изменяет ") + holder +
           QStringLiteral(".\n\rОткрыть его только для чтения (сохранение будет невозможно)?");
}

QString RegisterLock::heldMessage(const QString& registerPath, const QString& holder)
{
    return QStringLiteral("Файл \"") + QDir::toNativeSeparators(registerPath) +
           QStringLiteral("\" сейчас изменяет ") + holder +
           QStringLiteral("; запись в него невозможна");
}

} // namespace veritan
