#include "io/ReadableFile.h"

#include "io/TextFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veritan {

QString openRegularFile(QFile& file, const QString& path, qint64 maxBytes)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. The type is
    // checked on the open descriptor, so a file swapped in after a check is not read either.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return cannotReadMessage(path, error == ENOENT ? QStringLiteral("файл не найден")
                                                       : QString::fromLocal8Bit(strerror(error)));
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return cannotReadMessage(path, QString::fromLocal8Bit(strerror(error)));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        const QString what = S_ISDIR(st.st_mode)    ? QStringLiteral("это папка, а не файл")
                             : S_ISFIFO(st.st_mode) ? QStringLiteral("это канал (FIFO), а не файл")
                                                    : QStringLiteral("это устройство, а не файл");
        return cannotReadMessage(path, what);
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return cannotReadMessage(path, QStringLiteral("файл слишком велик (") +
                                           QString::number(st.st_size) +
                                           QStringLiteral(" байт, допускается не более ") +
                                           QString::number(maxBytes) + QStringLiteral(")"));
    }
    // A regular file never blocks; the flag is cleared so that reads behave as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return cannotReadMessage(path, file.errorString());
    }
    return {};
}

} // namespace veritan
