// Work that may run away (a library reading a damaged file) done in a child process with a
// bound on its memory and on its time: whatever the work does, it costs that work only, never
// the application, which waits for it no longer than the time given.
#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>

namespace veritan {

struct ChildLimits
{
    // Address space the work may take beyond what the process holds when the child starts.
    // Not applied in a sanitizer build, whose shadow memory alone is far larger than any limit.
    qint64 memoryBytes = qint64(512) << 20;
    std::chrono::milliseconds time{20000};
};

struct ChildOutcome
{
    enum Kind {
        Finished,   // the work ended by itself and handed back output
        Failed,     // the child crashed, ran out of memory or ended with an error
        TimedOut,   // still running when the time was up; it was killed
        NotStarted, // no child could be made
    };
    Kind kind = NotStarted;
    QByteArray output;
};

// Runs work in a forked child and gives back the bytes it returned. The child ends with
// _exit(), so nothing of the application's shutdown runs in it.
ChildOutcome runBoundedChild(const std::function<QByteArray()>& work, const ChildLimits& limits);

} // namespace veritan
