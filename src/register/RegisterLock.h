// One writer at a time: a register is held by an advisory lock (flock) on a lock file beside it,
// "<register>.lock", which names the holder (user, host, process). The kernel drops the lock
// when the holding process ends in any way, so a crash or a power cut leaves no stale lock: a
// lock file left behind is simply taken over by the next writer. The lock file is made with the
// register's own permission bits, so that whoever may write the register may write the lock.
#pragma once

#include <QString>

#include <memory>

namespace veritan {

// How a command opens a register: to edit it in a window (a register held by someone else may
// be opened read-only after a question, one that cannot be locked is opened read-only), to
// write it at once (held elsewhere or not lockable: refused), or only to read it (no lock).
enum class RegisterAccess { Edit, Write, Read };

class RegisterLock
{
public:
    struct Attempt
    {
        std::shared_ptr<RegisterLock> lock; // set when this process now holds the register
        QString holder;                     // set when another holds it: "user@host, pid N"
        // Set when the register cannot be locked: the lock file's name is taken by a folder, a
        // link, a FIFO or another thing that is no regular file, or the lock file cannot be
        // opened even for reading. Says why, naming the lock file.
        QString refusal;
    };

    // Tries, without waiting, to lock the register at path (a link is locked as its target).
    // None of lock, holder and refusal is set when the folder takes no new file or does not
    // exist (a read-only folder or medium): no lock can be held there, and such a register
    // cannot be saved there either. A lock file this user may not write (another user's) is
    // locked through a descriptor opened for reading, so that another's hold is still seen.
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
    // Texts naming the register and why it cannot be locked (an Attempt's refusal).
    static QString unlockableMessage(const QString& registerPath, const QString& refusal);
    static QString unlockableNotice(const QString& registerPath, const QString& refusal);
    // Why a register opened read-only is so, to follow "открыт только для чтения, так как".
    static QString heldReason(const QString& holder);
    static QString unlockableReason(const QString& refusal);

private:
    RegisterLock(QString lockPath, int fd) : m_lockPath(std::move(lockPath)), m_fd(fd) {}

    QString m_lockPath;
    int m_fd = -1;
};

} // namespace veritan
