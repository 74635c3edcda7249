/*
 * Works out permission bits for output files without touching the files themselves. The default
 * constructor takes 0666 less the umask, and asPrivateAs clears from that the group and other bits
 * that a source lacks. keptFrom instead copies a regular file's own bits, bypassing the umask.
 */
#include "io/OutputMode.h"

#include <QFile>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veritan {
namespace {

constexpr unsigned OwnerBits = S_IRUSR | S_IWUSR;
constexpr unsigned GroupAndOthers = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// The "Umask:" line of /proc/self/status (Linux 4.7 on); -1 where there is none.
int umaskFromProc()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    // The leading newline ties the match to the start of a line; the 7 skipped below is the length
    // of the whole search string.
    const char* line = strstr(text, "\nUmask:");
    unsigned mask = 0;
    if (!line || sscanf(line + 7, "%o", &mask) != 1)
        return -1;
    return int(mask & 0777);
}

} // namespace

unsigned currentUmask()
{
    if (const int mask = umaskFromProc(); mask >= 0)
        return unsigned(mask);
    // An older kernel: the only other way sets a umask to learn the current one.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return unsigned(mask);
}

OutputMode::OutputMode() : m_bits(0666 & ~currentUmask()) {}

OutputMode OutputMode::asPrivateAs(const QStringList& sources)
{
    // Starts with everything granted, so an empty list leaves just the umask. Sources 0644 and
    // 0660 leave 0040, giving 0640 under umask 022.
    unsigned allowed = GroupAndOthers;
    for (const QString& source : sources) {
        struct stat st = {};
        if (::stat(QFile::encodeName(source).constData(), &st) != 0)
            allowed = 0;
        else
            allowed &= unsigned(st.st_mode);
    }
    return OutputMode().narrowedTo(OwnerBits | allowed);
}

OutputMode OutputMode::asPrivateAs(const QString& source)
{
    return asPrivateAs(QStringList{source});
}

OutputMode OutputMode::keptFrom(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return asPrivateAs(path);
    // The mask drops execute, set-id and sticky bits.
    return OutputMode(unsigned(st.st_mode) & 0666);
}

OutputMode OutputMode::narrowedTo(unsigned bits) const
{
    // OwnerBits is always let through, so a read-only 0444 argument turns 0660 into 0640, not
    // 0440.
    return OutputMode(m_bits & (OwnerBits | (bits & GroupAndOthers)));
}

} // namespace veritan
