// The parts of veritan-cli open and stats within one process, without its start and end: the
// reading of a register (readRegisterFile), the redraw after it (rebuildRegister as open makes
// it: institutions, duplicates, Error.txt; the key index left for later), the same redraw with
// the statistics counted along, the merge of their counts and the report's text. Each run reads
// the file anew into fresh memory, as a command does.
//   bench_open FILES_DIR FILE [RUNS]
// prints one line per part: "part=... best_ms=... median_ms=..." and the threads used.
#include "BenchInputs.h"

#include "core/Parallel.h"
#include "core/Progress.h"
#include "core/SilentOperator.h"
#include "records/RegisterRebuild.h"
#include "reference/Classifiers.h"
#include "register/RegisterFile.h"
#include "register/RegisterState.h"
#include "stats/CombinationCounts.h"
#include "stats/StatisticReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace veritan;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_open FILES_DIR FILE [RUNS]\n");
        return 2;
    }
    const int runs = args.size() > 3 ? qMax(1, args.at(3).toInt()) : 7;
    SilentOperator op;
    NullProgress progress;
    Classifiers classifiers;
    if (!loadBenchClassifiers(args.at(1), classifiers))
        return 1;
    const QString path = QFileInfo(args.at(2)).absoluteFilePath();
    QTemporaryDir reports;
    std::map<std::string, std::vector<double>> times;
    QElapsedTimer t;
    const auto lap = [&](const char* part) {
        times[part].push_back(t.nsecsElapsed() / 1e6);
        t.start();
    };
    qsizetype records = 0, combinations = 0;
    for (int r = 0; r < runs; ++r) {
        for (const bool stats : {false, true}) {
            t.start();
            ReadRegisterResult read = readRegisterFile(path);
            if (!read.error.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(read.error));
                return 1;
            }
            lap("read");
            RegisterState state;
            state.fileName = path;
            state.records = std::move(read.lines);
            state.fileBytes = std::move(read.storage);
            CombinationCounter counter(classifiers);
            rebuildRegister(state, classifiers, progress, op, reports.path(), RedrawPass::Redraw,
                            KeyIndexPass::Later, stats ? &counter : nullptr);
            lap(stats ? "redraw_counting" : "redraw");
            if (stats) {
                const CombinationCounts counts = counter.result();
                lap("counts_merged");
                const QByteArray report = statisticReportContent(
                    state, classifiers, QDateTime::currentDateTime(), progress, &counts);
                lap("report_text");
                combinations = qsizetype(counts.combinations.size());
            }
            records = state.records.size();
            t.start();
            state = RegisterState();
            lap(stats ? "freed_after_stats" : "freed");
        }
    }
    std::printf("records=%lld combinations=%lld threads=%d runs=%d\n",
                static_cast<long long>(records), static_cast<long long>(combinations),
                workerCount(), runs);
    for (auto& [part, ms] : times) {
        std::sort(ms.begin(), ms.end());
        std::printf("part=%s best_ms=%.1f median_ms=%.1f\n", part.c_str(), ms.front(),
                    ms[ms.size() / 2]);
    }
    return 0;
}
