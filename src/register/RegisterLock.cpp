#include "register/RegisterLock.h"

#include "register/RealFilePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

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

// Never follows a link planted under the name, never blocks on a FIFO.
int openLockFile(const QByteArray& name, int access)
{
    return ::open(name.constData(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

QString shown(const QString& path)
{
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

QString notARegularFile(const QString& lockPath, mode_t mode)
{
    const QString what = S_ISDIR(mode)   ? QStringLiteral("папка")
                         : S_ISLNK(mode) ? QStringLiteral("символическая ссылка")
                         : S_ISFIFO(mode) ? QStringLiteral("канал (FIFO)")
                                          : QStringLiteral("не обычный файл");
    return QStringLiteral("на месте файла блокировки ") + shown(lockPath) +
           QStringLiteral(" находится ") + what;
}

QString systemError(const QString& lockPath, const QString& what, int error)
{
    return QStringLiteral("файл блокировки ") + shown(lockPath) + u' ' + what +
           QStringLiteral(": ") + QString::fromLocal8Bit(strerror(error));
}

// Why the lock file could not be opened: what stands under its name, or the system's error.
QString cannotOpen(const QString& lockPath, const QByteArray& native, int error)
{
    struct stat named = {};
    if (::lstat(native.constData(), &named) == 0 && !S_ISREG(named.st_mode))
        return notARegularFile(lockPath, named.st_mode);
    return systemError(lockPath, QStringLiteral("не открывается"), error);
}

} // namespace

QString RegisterLock::lockPathFor(const QString& registerPath)
{
    // Two names of one file (a link and its target) share one lock.
    return realFilePath(registerPath) + QStringLiteral(".lock");
}

RegisterLock::Attempt RegisterLock::acquire(const QString& registerPath)
{
    Attempt attempt;
    const QString lockPath = lockPathFor(registerPath);
    const QByteArray native = QFile::encodeName(lockPath);
    // Whoever may write the register may write its lock file, and nobody else: the register's
    // permission bits, whatever the umask took away. A register not yet written gets what a
    // new file gets, as the register will.
    struct stat registerStat = {};
    const bool registerExists =
        ::stat(QFile::encodeName(registerPath).constData(), &registerStat) == 0;
    const mode_t mode = registerExists ? (registerStat.st_mode & 0666) : 0666;
    // The lock file may be removed by its holder between open and flock; the lock then sits on
    // a file no longer under the name, so the name is checked after locking and tried again.
    for (int tries = 0; tries < 16; ++tries) {
        bool readOnly = false;
        int fd = openLockFile(native, O_RDWR);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        mode);
            if (fd < 0) {
                const int error = errno;
                if (error == EEXIST)
                    continue; // made by another meanwhile, or planted: looked at again
                // The folder takes no new file, or there is no such folder: nothing can be
                // saved there either, and that save names the register.
                if (error == EACCES || error == EPERM || error == EROFS || error == ENOENT ||
                    error == ENOTDIR)
                    return attempt;
                attempt.refusal = cannotOpen(lockPath, native, error);
                return attempt;
            }
            if (registerExists)
                ::fchmod(fd, mode);
        } else if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // Another user's lock file, or a read-only medium: flock works on a descriptor
            // opened for reading, so that a hold on it is seen all the same.
            fd = openLockFile(native, O_RDONLY);
            if (fd < 0 && errno == ENOENT)
                continue;
            readOnly = true;
        }
        if (fd < 0) {
            attempt.refusal = cannotOpen(lockPath, native, errno);
            return attempt;
        }
        struct stat opened = {};
        if (::fstat(fd, &opened) != 0) {
            attempt.refusal = systemError(lockPath, QStringLiteral("не открывается"), errno);
            ::close(fd);
            return attempt;
        }
        if (!S_ISREG(opened.st_mode)) {
            attempt.refusal = notARegularFile(lockPath, opened.st_mode);
            ::close(fd);
            return attempt;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK)
                attempt.holder = holderOf(fd);
            else
                attempt.refusal =
                    systemError(lockPath, QStringLiteral("не удается заблокировать"), error);
            ::close(fd);
            return attempt;
        }
        struct stat named = {};
        if (::lstat(native.constData(), &named) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        if (readOnly) {
            // Left behind by a writer that ended, and not writable here: made anew, so that it
            // names this holder. Where the folder does not let it go, it is held as it is, and
            // others are told of an unknown holder or of the one it names.
            if (::unlink(native.constData()) == 0) {
                ::close(fd);
                continue;
            }
        } else {
            const QByteArray who = (userName() + u'\n' + hostName() + u'\n' +
                                    QString::number(qint64(::getpid())) + u'\n')
                                       .toUtf8();
            // Should this fail, the lock holds all the same; others then see an unknown holder.
            [[maybe_unused]] const bool identified =
                ::ftruncate(fd, 0) == 0 &&
                ::pwrite(fd, who.constData(), size_t(who.size()), 0) == ssize_t(who.size());
        }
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
    return QStringLiteral("Файл ") + shown(registerPath) + QStringLiteral(" сейчас изменяет ") +
           holder +
           QStringLiteral(".\n\rОткрыть его только для чтения (сохранение будет невозможно)?");
}

QString RegisterLock::heldMessage(const QString& registerPath, const QString& holder)
{
    return QStringLiteral("Файл ") + shown(registerPath) + QStringLiteral(" сейчас изменяет ") +
           holder + QStringLiteral("; запись в него невозможна");
}

QString RegisterLock::unlockableMessage(const QString& registerPath, const QString& refusal)
{
    return QStringLiteral("Файл ") + shown(registerPath) +
           QStringLiteral(" невозможно заблокировать для записи (") + refusal +
           QStringLiteral("); запись в него невозможна");
}

QString RegisterLock::unlockableNotice(const QString& registerPath, const QString& refusal)
{
    return QStringLiteral("Файл ") + shown(registerPath) +
           QStringLiteral(" невозможно заблокировать для записи (") + refusal +
           QStringLiteral(").\n\rОн открыт только для чтения, сохранение будет невозможно");
}

QString RegisterLock::heldReason(const QString& holder)
{
    return QStringLiteral("при открытии его изменял ") + holder;
}

QString RegisterLock::unlockableReason(const QString& refusal)
{
    return QStringLiteral("его невозможно заблокировать для записи (") + refusal + u')';
}

} // namespace veritan
