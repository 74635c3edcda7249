// One writer at a time: a register is held by an advisory lock (flock) on a lock file beside it,
// "<register>.lock", which names the holder (user, host, process). The kernel drops the lock
// when the holding process ends in any way, so a crash or a power cut leaves no stale lock: a
// lock file left behind is simply taken over by the next writer.
#pragma once

#include <QString>

#include <memory>

namespace veritan {

// How a command opens a register: to edit it in a window (a register held by someone else may
// be opened read-only after a question), to write it at once (held elsewhere: refused), or
// only to read it (no lock).
enum class RegisterAccess { Edit, Write, Read };

class RegisterLock
{
public:
    struct Attempt
    {
        std::shared_ptr<RegisterLock> lock; // set when this process now holds the register
        QString holder;                     // set when another holds it: "user@host, pid N"
    };

    // Tries, without waiting, to lock the register at path (a link is locked as its target).
    // Neither lock nor holder is set when no lock file can be made there (a read-only folder);
    // such a register cannot be saved there either.
    static Attempt acquire(const QString& registerPath);
    // The lock file of the register at path.
    static QString lockPathFor(const QString& registerPath);

    ~RegisterLock();
    RegisterLock(const RegisterLock&) = delete;
    RegisterLock& operator=(const RegisterLock&) = delete;

    const QString& lockPath() const { return m_lockPath; }

    // Texts naming the register and its holder.
    static QString heldQuestion(const QString& registerPath, const QString& holder);
    static QString heldMessage(const QString& registerPath, const QString& holder);

private:
    RegisterLock(QString lockPath, int fd) : m_lockPath(std::move(lockPath)), m_fd(fd) {}

    QString m_lockPath;
    int m_fd = -1;
};

} // namespace veritan
