#include "io/GeneratedFile.h"

#include "core/Parallel.h"

#include "io/ReadableFile.h"
#include "io/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veritan {
namespace {

std::atomic<bool> unnamedTemporaries{true};

constexpr QByteArrayView TemporaryMark = ".veritan-";
constexpr int RandomLetters = 6;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// The longest name of a file in a folder on the file systems the program meets (NAME_MAX).
constexpr qsizetype LongestName = 255;

// As much of name as a temporary's name has room for, cut before a letter, not inside one:
// a name near the longest a folder allows must still get a temporary.
QByteArrayView temporaryStem(const QByteArray& name)
{
    const qsizetype room = LongestName - 1 - TemporaryMark.size() - RandomLetters;
    if (name.size() <= room)
        return name;
    qsizetype cut = room;
    while (cut > 0 && (uchar(name.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QByteArrayView(name).first(cut);
}

// The hidden name a temporary of name gets: ".<name>.veritan-" and six random letters, the
// name shortened where the whole would be too long.
QByteArray temporaryName(const QByteArray& name)
{
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out = '.' + temporaryStem(name).toByteArray() + TemporaryMark;
    for (int i = 0; i < RandomLetters; ++i)
        out += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return out;
}

bool isTemporaryName(QByteArrayView entry, const QByteArray& fullName)
{
    const QByteArrayView name = temporaryStem(fullName);
    const qsizetype head = 1 + name.size() + TemporaryMark.size();
    if (entry.size() != head + RandomLetters || entry.front() != '.' ||
        entry.sliced(1, name.size()) != name ||
        entry.sliced(1 + name.size(), TemporaryMark.size()) != TemporaryMark)
        return false;
    for (const char c : entry.sliced(head))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

QByteArray procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporaries of name in folder that a writer killed on a file system without
// unnamed files left behind: every writer holds a lock on its temporary, which the system drops
// when the writer ends in any way, so one that can be locked has no writer any more. Only the
// user's own regular files of exactly that pattern are touched.
void removeStaleTemporaries(int folder, const QByteArray& name)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat named = {};
        // Looked at before it is opened: opening a device may do something of its own.
        if (!isTemporaryName(QByteArrayView(entry->d_name), name) ||
            ::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode))
            continue;
        const int fd =
            ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened = {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(opened, named))
            ::unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Where a symbolic link at path finally points, as far as the links go; path itself when it
// is no link.
QString whereLinkPoints(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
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

GeneratedFile::GeneratedFile(const QString& path, const OutputMode& mode, Durability durability,
                             AtLink atLink)
    : m_path(path), m_mode(mode), m_durability(durability), m_atLink(atLink)
{
}

GeneratedFile::~GeneratedFile()
{
    cancelWriting();
}

void GeneratedFile::setUnnamedTemporaries(bool allowed)
{
    unnamedTemporaries = allowed;
}

QString GeneratedFile::fail(const QString& reason)
{
    cancelWriting();
    return cannotWriteMessage(m_path, reason);
}

QString GeneratedFile::openNew()
{
    cancelWriting();
    m_target = m_atLink == AtLink::WriteWhereItPoints ? whereLinkPoints(m_path) : m_path;
    if (const QString refusal = generatedFileRefusal(m_target); !refusal.isEmpty())
        return refusal;
    const QByteArray target = QFile::encodeName(m_target);
    struct stat old = {};
    const bool replaces = ::lstat(target.constData(), &old) == 0;
    if (replaces && m_atLink == AtLink::WriteWhereItPoints && ::access(target.constData(), W_OK))
        return cannotWriteMessage(m_path, QStringLiteral("файл защищён от записи"));
    const QFileInfo info(m_target);
    m_folder = ::open(QFile::encodeName(info.absolutePath()).constData(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return fail(systemReason(errno));
    m_name = QFile::encodeName(info.fileName());
    // A name the folder cannot hold fails the writing before anything is written.
    const long nameMax = ::fpathconf(m_folder, _PC_NAME_MAX);
    if (nameMax > 0 && m_name.size() > nameMax)
        return fail(QStringLiteral("имя файла длиннее, чем допускает папка (") +
                    QString::number(m_name.size()) + QStringLiteral(" байт, не более ") +
                    QString::number(nameMax) + u')');
    removeStaleTemporaries(m_folder, m_name);
    const unsigned mode = (replaces ? m_mode.narrowedTo(unsigned(old.st_mode)) : m_mode).bits();
    bool unsupported = !unnamedTemporaries;
    if (!unsupported) {
        if (QString error = openUnnamed(mode, unsupported); !unsupported)
            return error;
    }
    return openNamed(mode);
}

QString GeneratedFile::openUnnamed(unsigned mode, bool& unsupported)
{
    const int fd = ::openat(m_folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode_t(mode));
    if (fd < 0) {
        // EISDIR: a kernel without unnamed files; EOPNOTSUPP: a file system without them.
        unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
        return unsupported ? QString() : fail(systemReason(errno));
    }
    // The file gets its name through /proc at the commit; without /proc it could get none.
    struct stat st = {};
    if (::stat(procPath(fd).constData(), &st) != 0) {
        ::close(fd);
        unsupported = true;
        return {};
    }
    ::fchmod(fd, mode_t(mode)); // exactly mode, whatever default the folder gives new files
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!QFile::open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        const QString reason = errorString();
        ::close(fd);
        return fail(reason);
    }
    return {};
}

QString GeneratedFile::openNamed(unsigned mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = temporaryName(m_name);
        // O_EXCL never opens anything that already exists, a link included.
        const int fd = ::openat(m_folder, name.constData(),
                                O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail(systemReason(errno));
        // Locked at once; another writer's removal of stale temporaries may have caught it in
        // the moment before, and then it is made anew.
        struct stat opened = {}, named = {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 ||
            ::fstatat(m_folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(opened, named)) {
            ::close(fd);
            continue;
        }
        m_tempName = name;
        ::fchmod(fd, mode_t(mode));
        if (!QFile::open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                         QFileDevice::AutoCloseHandle)) {
            const QString reason = errorString();
            ::close(fd);
            return fail(reason);
        }
        return {};
    }
    return fail(systemReason(EEXIST));
}

int GeneratedFile::linkUnnamed(const QByteArray& name)
{
    if (::linkat(AT_FDCWD, procPath(handle()).constData(), m_folder, name.constData(),
                 AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    // No /proc any more: the direct way, where the system permits it.
    if (::linkat(handle(), "", m_folder, name.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno;
}

QString GeneratedFile::nameTemporary()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = temporaryName(m_name);
        const int error = linkUnnamed(name);
        if (error == 0) {
            m_tempName = name;
            return {};
        }
        if (error != EEXIST)
            return systemReason(error);
    }
    return systemReason(EEXIST);
}

QString GeneratedFile::commit(const std::function<QString()>& mayReplace)
{
    if (m_folder < 0 || !isOpen())
        return cannotWriteMessage(m_path, QStringLiteral("файл не открыт"));
    if (!flush())
        return fail(errorString());
    if (m_durability == Durability::WaitForDisk) {
        // The sync of a large file takes long: a window goes on answering meanwhile.
        int syncError = 0;
        runLettingEventsRun([&] { syncError = ::fdatasync(handle()) == 0 ? 0 : errno; });
        if (syncError != 0)
            return fail(systemReason(syncError));
    }
    // Asked only now that the content is on the disk: a change of the target while the sync
    // ran is seen. What is left is the moment from the answer to the rename, a few system calls
    // with nothing to wait for: a file put under the name by another program just then is
    // replaced without a question, and its content is lost unless that program kept a copy.
    if (mayReplace) {
        if (QString refusal = mayReplace(); !refusal.isEmpty()) {
            cancelWriting();
            return refusal;
        }
    }
    // The name is checked again just before the rename; rename() itself replaces whatever
    // stands under the name and never writes through it.
    if (QString refusal = generatedFileRefusal(m_target); !refusal.isEmpty()) {
        cancelWriting();
        return refusal;
    }
    if (m_tempName.isEmpty()) {
        // Where nothing stands under the name, the file gets it at once and never has another.
        // Otherwise it needs a name of its own for the rename: a crash in the moment between the
        // two leaves it behind, complete, until the name is next written.
        if (const int error = linkUnnamed(m_name); error == 0) {
            cancelWriting(); // only closes now
            return {};
        } else if (error != EEXIST) {
            return fail(systemReason(error));
        }
        if (const QString reason = nameTemporary(); !reason.isEmpty())
            return fail(reason);
    }
    if (m_durability == Durability::LeftToSystem && exchangeWithTarget()) {
        cancelWriting(); // only closes now
        return {};
    }
    // The rename frees the replaced file's blocks, which for a large file takes long.
    int renameError = 0;
    runLettingEventsRun([&] {
        if (::renameat(m_folder, m_tempName.constData(), m_folder, m_name.constData()) != 0)
            renameError = errno;
    });
    if (renameError != 0)
        return fail(systemReason(renameError));
    m_tempName.clear();
    cancelWriting(); // only closes now
    return {};
}

bool GeneratedFile::exchangeWithTarget()
{
#if defined(RENAME_EXCHANGE)
    // A rename over an existing file makes ext4 write the new file out at once (its guard for
    // files replaced without a sync): for an export of half a gigabyte that costs more than the
    // writing itself, and a file left to the system asks for no such guard. The two names are
    // exchanged instead, atomically as a rename; the replaced file then stands under the
    // temporary's name and is removed. Where the system cannot exchange, the rename does it.
    if (::renameat2(m_folder, m_tempName.constData(), m_folder, m_name.constData(),
                    RENAME_EXCHANGE) != 0)
        return false;
    struct stat replaced = {};
    if (::fstatat(m_folder, m_tempName.constData(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(replaced.st_mode)) {
        // A folder put under the name since it was looked at is given its name back, and the
        // rename then fails on it as it would have.
        if (::renameat2(m_folder, m_tempName.constData(), m_folder, m_name.constData(),
                        RENAME_EXCHANGE) == 0)
            return false;
    }
    ::unlinkat(m_folder, m_tempName.constData(), 0);
    m_tempName.clear();
    return true;
#else
    return false;
#endif
}

void GeneratedFile::cancelWriting()
{
    // The name goes while the temporary is still locked, so that no other writer takes it for
    // a stale one meanwhile.
    if (!m_tempName.isEmpty()) {
        ::unlinkat(m_folder, m_tempName.constData(), 0);
        m_tempName.clear();
    }
    if (isOpen())
        QFile::close();
    if (m_folder >= 0) {
        ::close(m_folder);
        m_folder = -1;
    }
}

QString writeGeneratedFile(const QString& path, const QByteArray& content, const OutputMode& mode,
                           GeneratedFile::Durability durability)
{
    GeneratedFile file(path, mode, durability);
    if (QString error = file.openNew(); !error.isEmpty())
        return error;
    if (!writeFully(file, content)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return cannotWriteMessage(path, reason);
    }
    return file.commit();
}

QString writeGeneratedCopy(const QString& source, const QString& path, const OutputMode& mode)
{
    QFile in;
    if (QString error = openRegularFile(in, source, RegisterFileMaxBytes); !error.isEmpty())
        return error;
    GeneratedFile out(path, mode);
    if (QString error = out.openNew(); !error.isEmpty())
        return error;
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    while (true) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return cannotReadMessage(source, in.errorString());
        if (n == 0)
            break;
        if (!writeFully(out, buffer.constData(), n)) {
            const QString reason = out.errorString();
            out.cancelWriting();
            return cannotWriteMessage(path, reason);
        }
    }
    return out.commit();
}

} // namespace veritan
