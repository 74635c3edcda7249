// The check of every record for what needs correcting (the panel "Записи с замечаниями" and
// veritan-cli check): its time on one thread and on all, on the lines of a register as read,
// and that every thread count finds the same.
//   bench_check FILES_DIR FILE [RUNS]
// prints "check_1_ms=... check_all_ms=... threads=... findings=..."
#include "BenchInputs.h"

#include "core/Parallel.h"
#include "records/RecordCheck.h"
#include "reference/Classifiers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace veritan;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_check FILES_DIR FILE [RUNS]\n");
        return 2;
    }
    const int runs = args.size() > 3 ? qMax(1, args.at(3).toInt()) : 5;
    Classifiers classifiers;
    ReadRegisterResult read;
    if (!loadBenchClassifiers(args.at(1), classifiers) || !readBenchRegister(args.at(2), read))
        return 1;
    const int all = workerCount();
    double best[2] = {1e9, 1e9};
    size_t findings[2] = {0, 0};
    RecordCheck check(classifiers);
    for (int k = 0; k < 2; ++k) {
        const ParallelScope scope(k == 0 ? 1 : all);
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            check.run(read.lines);
            best[k] = std::min(best[k], t.nsecsElapsed() / 1e6);
        }
        findings[k] = check.findings().size();
    }
    std::printf("records=%lld check_1_ms=%.1f check_all_ms=%.1f threads=%d findings=%zu\n",
                static_cast<long long>(read.lines.size()), best[0], best[1], all, findings[1]);
    if (findings[0] != findings[1]) {
        std::fprintf(stderr, "one thread found %zu, %d threads %zu\n", findings[0], all,
                     findings[1]);
        return 1;
    }
    return 0;
}
