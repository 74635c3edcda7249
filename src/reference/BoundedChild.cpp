#include "reference/BoundedChild.h"

#include "core/OwnThreads.h"
#include "core/Parallel.h"

#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veritan {
namespace {

#ifndef VERITAN_SANITIZED
// The address space the process holds now.
qint64 addressSpaceNow()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    // The first figure: the whole size in pages.
    const qint64 pages = qint64(strtoll(text, nullptr, 10));
    return pages > 0 ? pages * ::sysconf(_SC_PAGESIZE) : -1;
}
#endif

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

[[noreturn]] void runChild(int out, const std::function<QByteArray()>& work, qint64 memoryBytes)
{
    // A crash ends the child at once, whatever handler the application set up for itself, and
    // dumps no core: it would hold what the work read.
    for (const int fatal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::signal(fatal, SIG_DFL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#ifndef VERITAN_SANITIZED
    // The work's memory counts from what the child starts with, measured here: the parent's
    // other threads may map more between the call and the fork (a worker's first allocation
    // reserves a heap of its own, tens of megabytes), and all of it comes into the child.
    const qint64 held = addressSpaceNow();
    const qint64 addressLimit = held > 0 ? held + memoryBytes : memoryBytes;
    // Never above a limit the child inherited: that one cannot be raised.
    rlimit limit = {};
    if (addressLimit > 0 && ::getrlimit(RLIMIT_AS, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY
                             ? rlim_t(addressLimit)
                             : std::min(rlim_t(addressLimit), limit.rlim_max);
        ::setrlimit(RLIMIT_AS, &limit);
    }
#else
    Q_UNUSED(memoryBytes);
#endif
    // Memory running out throws; nothing of it may reach the application's code that called
    // here, which would then go on running in the child.
    try {
        const QByteArray output = work();
        ::_exit(writeAll(out, output) ? 0 : 1);
    } catch (...) {
        ::_exit(1);
    }
}

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<qint64>(left, 0, 1 << 30));
}

enum class Reading { Closed, TimeUp, TooLong };

// Reads what the child writes until it closes its end, the time is up or the output grows
// beyond maxBytes (more than the child's own memory: no sane work writes that).
Reading readUntilClosed(int fd, Clock::time_point deadline, qint64 maxBytes, QByteArray& output)
{
    char buffer[65536];
    while (true) {
        const int wait = millisecondsUntil(deadline);
        if (wait == 0)
            return Reading::TimeUp;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR)
            return Reading::Closed; // the wait below tells how the child ended
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Reading::Closed;
        output.append(buffer, n);
        if (output.size() > maxBytes)
            return Reading::TooLong;
    }
}

// The child's end, waited for until the deadline; false when it was still running then.
bool waitUntil(pid_t child, Clock::time_point deadline, int& status)
{
    while (true) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return true;
        if (done < 0 && errno != EINTR) {
            status = -1; // not this process's child to wait for: its end is unknown
            return true;
        }
        if (millisecondsUntil(deadline) == 0)
            return false;
        ::usleep(1000);
    }
}

} // namespace

ChildOutcome runBoundedChild(const std::function<QByteArray()>& work, const ChildLimits& limits)
{
    ChildOutcome outcome;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return outcome;
    const auto deadline = Clock::now() + limits.time;
    // The child has only the forking thread. A worker still ending its last task may hold a
    // lock of the allocator at the fork (AddressSanitizer's is not reset in the child), and the
    // child would wait for it until the time limit: the workers, and the threads of the
    // program's own background work, are let finish first.
    workerPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    waitForOwnThreads();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return outcome;
    }
    if (child == 0) {
        ::close(fds[0]);
        runChild(fds[1], work, limits.memoryBytes);
    }
    ::close(fds[1]);
    const Reading reading = readUntilClosed(fds[0], deadline, limits.memoryBytes, outcome.output);
    ::close(fds[0]);
    int status = -1;
    const bool ended = reading == Reading::Closed && waitUntil(child, deadline, status);
    if (!ended) {
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    outcome.kind = reading == Reading::TooLong                     ? ChildOutcome::Failed
                   : !ended                                        ? ChildOutcome::TimedOut
                   : WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildOutcome::Finished
                                                                   : ChildOutcome::Failed;
    if (outcome.kind != ChildOutcome::Finished)
        outcome.output.clear();
    return outcome;
}

} // namespace veritan
