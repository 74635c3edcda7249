// The bytes of a file as they were at one moment, copied into memory the program owns. Nothing
// refers into the file afterwards: another program that writes, replaces or cuts short the file
// changes nothing already read and cannot raise SIGBUS, as a live mapping of it would.
#pragma once

#include "core/LargeBuffer.h"
#include "io/FileIdentity.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

namespace veritan {

class FileSnapshot
{
public:
    FileSnapshot() = default;
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;

    // Reads path, a regular file of at most maxBytes, in pieces on the worker threads. The
    // file's identity is taken before and after: a file that changed meanwhile is read again,
    // and after a few tries refused. A file written in the last seconds is read twice and the
    // two compared, as a write still in flight leaves the identity as it was. (A writer that
    // stops half-way for longer than both reads leaves what it wrote: that is the file then.)
    // Returns an error text naming the file, or empty.
    QString read(const QString& path, qint64 maxBytes);

    // Work on each piece of the file as soon as it is read, on the thread that read it, while
    // its bytes are still in that core's caches.
    class PieceReader
    {
    public:
        virtual ~PieceReader() = default;
        // Before the pieces of a reading are handed over: how many there are.
        virtual void begin(qsizetype pieces) = 0;
        // Piece index, which begins offset bytes into the file, is read: bytes lie where
        // bytes() will show them. Pieces come in any order, on any thread.
        virtual void piece(qsizetype index, qsizetype offset, QByteArrayView bytes) = 0;
    };
    // The same reading, handing each piece to reader. A file read again (see above) is handed
    // over again from begin() on, and only the last reading counts; after an error none does.
    QString read(const QString& path, qint64 maxBytes, PieceReader& reader);

    // For tests: called once a first reading of all pieces is done, before the file is looked
    // at again, as if another program wrote the file just then. Empty: nothing is called.
    static void setAfterReadingHook(std::function<void()> hook);

    QByteArrayView bytes() const { return {m_data.data(), m_size}; }
    // The file the bytes were read from (device, inode, size, modification time).
    const FileIdentity& identity() const { return m_identity; }

private:
    QString readWith(const QString& path, qint64 maxBytes, PieceReader* reader);

    LargeBuffer m_data;
    qsizetype m_size = 0;
    FileIdentity m_identity;
};

// Text of the error for a file that kept changing while it was read.
QString changedWhileReadMessage(const QString& path);

} // namespace veritan
