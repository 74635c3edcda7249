#include "io/FileSnapshot.h"

#include "core/Parallel.h"
#include "core/WorkPieces.h"
#include "io/ReadableFile.h"
#include "io/TextFile.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace veritan {
namespace {

constexpr int ReadTries = 3;

std::function<void()>& afterReadingHook()
{
    static std::function<void()> hook;
    return hook;
}
// A file modified this recently may have a write in flight: a write sets the modification time
// as it starts, so the time read before and after the reading can be the same while the
// write's bytes land in between. Such a file is read a second time and compared.
constexpr qint64 RecentlyWrittenNs = qint64(2) * 1000 * 1000 * 1000;

bool recentlyWritten(const struct stat& st)
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    const qint64 modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return nowNs - modifiedNs < RecentlyWrittenNs;
}

FileIdentity identityOf(const struct stat& st)
{
    FileIdentity id;
    id.exists = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

enum class PieceRead { Whole, Short, Failed };

// Reads [offset, offset + size) of fd into to; Short when the file ended before.
PieceRead readPiece(int fd, char* to, qint64 offset, qint64 size, int& error)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, to, size_t(size), off_t(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return PieceRead::Failed;
        }
        if (got == 0)
            return PieceRead::Short;
        to += got;
        offset += got;
        size -= got;
    }
    return PieceRead::Whole;
}

} // namespace

void FileSnapshot::setAfterReadingHook(std::function<void()> hook)
{
    afterReadingHook() = std::move(hook);
}

QString changedWhileReadMessage(const QString& path)
{
    return cannotReadMessage(path, QStringLiteral("файл изменился во время чтения"));
}

QString FileSnapshot::read(const QString& path, qint64 maxBytes)
{
    return readWith(path, maxBytes, nullptr);
}

QString FileSnapshot::read(const QString& path, qint64 maxBytes, PieceReader& reader)
{
    return readWith(path, maxBytes, &reader);
}

QString FileSnapshot::readWith(const QString& path, qint64 maxBytes, PieceReader* reader)
{
    QFile file;
    if (const QString error = openRegularFile(file, path, maxBytes); !error.isEmpty())
        return error;
    const int fd = file.handle();
    for (int attempt = 0; attempt < ReadTries; ++attempt) {
        struct stat before = {};
        if (::fstat(fd, &before) != 0)
            return cannotReadMessage(path, QString::fromLocal8Bit(strerror(errno)));
        if (before.st_size > maxBytes)
            return openRegularFile(file, path, maxBytes); // names the size limit
        const qint64 size = qint64(before.st_size);
        // Every byte is written by the reads below.
        LargeBuffer data{size_t(size)};
        const Pieces pieces(qsizetype(size), FileReadPieces);
        std::atomic<bool> cutShort = false;
        std::atomic<int> failure = 0;
        if (reader)
            reader->begin(pieces.count());
        runParallel(pieces.count(), [&](qsizetype i) {
            const qint64 offset = pieces.begin(i);
            int error = 0;
            data.makePresent(size_t(offset), size_t(pieces.end(i) - offset));
            switch (readPiece(fd, data.data() + offset, offset, pieces.end(i) - offset, error)) {
            case PieceRead::Whole:
                if (reader)
                    reader->piece(i, qsizetype(offset),
                                  QByteArrayView(data.data() + offset, pieces.end(i) - offset));
                break;
            case PieceRead::Short:
                cutShort = true;
                break;
            case PieceRead::Failed:
                failure = error;
                break;
            }
        });
        if (failure != 0)
            return cannotReadMessage(path, QString::fromLocal8Bit(strerror(failure)));
        if (afterReadingHook())
            afterReadingHook()();
        struct stat after = {};
        if (::fstat(fd, &after) != 0)
            return cannotReadMessage(path, QString::fromLocal8Bit(strerror(errno)));
        // A file that grew, shrank or was written while the pieces were read is read again:
        // its pieces may come from different versions.
        if (cutShort || !(identityOf(before) == identityOf(after)))
            continue;
        if (recentlyWritten(after)) {
            // Read again piece by piece and compare: bytes that changed meanwhile were in flight.
            // Each piece is read again a slice at a time into a buffer the thread keeps, which
            // stays in its caches: a second copy of the file, all of it fresh memory on every
            // core at once, would cost more than the comparison and raise the peak by as much.
            std::atomic<bool> differs = false;
            runParallel(pieces.count(), [&](qsizetype i) {
                constexpr qint64 Slice = qint64(256) << 10;
                thread_local std::unique_ptr<char[]> again(new char[size_t(Slice)]);
                for (qint64 at = pieces.begin(i); at < pieces.end(i) && !differs; at += Slice) {
                    const qint64 length = qMin(Slice, pieces.end(i) - at);
                    int error = 0;
                    if (readPiece(fd, again.get(), at, length, error) != PieceRead::Whole ||
                        std::memcmp(again.get(), data.data() + at, size_t(length)) != 0)
                        differs = true;
                }
            });
            struct stat last = {};
            if (differs || ::fstat(fd, &last) != 0 || !(identityOf(last) == identityOf(after)))
                continue;
        }
        m_data = std::move(data);
        m_size = qsizetype(size);
        m_identity = identityOf(after);
        return {};
    }
    return changedWhileReadMessage(path);
}

} // namespace veritan
