// The fingerprint of a register's record lines that an open for editing takes for the recovery
// journal: its time on one thread and on all, against the time of reading the register, and
// that every thread count gives the same fingerprint.
//   bench_fingerprint FILE [RUNS]
#include "core/Parallel.h"
#include "register/RecordsFingerprint.h"
#include "register/RegisterFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace veritan;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_fingerprint FILE [RUNS]\n");
        return 2;
    }
    const int runs = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 5;
    double readMs = 1e9;
    ReadRegisterResult read;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        read = readRegisterFile(args.at(1));
        readMs = std::min(readMs, t.nsecsElapsed() / 1e6);
        if (!read.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(read.error));
            return 1;
        }
    }
    const int all = workerCount();
    std::printf("%lld records, read (mapped, cut into lines) %.1f ms on %d threads\n",
                static_cast<long long>(read.lines.size()), readMs, all);
    RecordsFingerprint first;
    bool same = true;
    for (const int threads : {1, 2, 4, all}) {
        ParallelScope scope(threads);
        double best = 1e9;
        RecordsFingerprint f;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            f = RecordsFingerprint::of(read.lines);
            best = std::min(best, t.nsecsElapsed() / 1e6);
        }
        if (threads == 1)
            first = f;
        same = same && f == first;
        std::printf("fingerprint on %2d threads: %7.2f ms  %s\n", threads, best,
                    f.text().constData());
    }
    std::printf(same ? "same fingerprint on every thread count\n"
                     : "FINGERPRINTS DIFFER between thread counts\n");
    return same ? 0 : 1;
}
