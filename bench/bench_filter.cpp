// The list's filter on a large register without the window: the choices the filter bar offers,
// and for each text given the time of working out the rows it keeps (every record looked at,
// then taken in display order) on one thread and on all, as every keystroke costs it.
//   bench_filter FILES_DIR FILE TEXT... [--runs N]
// prints one line per text
#include "BenchInputs.h"

#include "core/Parallel.h"
#include "list/ListColumns.h"
#include "list/ListFilter.h"
#include "list/ListOrder.h"
#include "list/RecordCells.h"
#include "reference/Classifiers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>

using namespace veritan;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    int runs = 5;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs"));
        at > 0 && at + 1 < args.size()) {
        runs = qMax(1, args.at(at + 1).toInt());
        args.remove(at, 2);
    }
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: bench_filter FILES_DIR FILE TEXT... [--runs N]\n");
        return 2;
    }
    Classifiers classifiers;
    ReadRegisterResult read;
    if (!loadBenchClassifiers(args.at(1), classifiers) || !readBenchRegister(args.at(2), read))
        return 1;
    const RecordCells cells(classifiers);
    const std::vector<quint32> order =
        sortedRecords(read.lines, cells, InitialSortColumn, Qt::AscendingOrder);
    std::vector<int> visible(FieldCount);
    std::iota(visible.begin(), visible.end(), 0);
    const int all = workerCount();
    std::printf("records=%lld threads=%d\n", static_cast<long long>(read.lines.size()), all);
    // The choices of the bar, taken anew at every redraw of the list.
    double choicesMs = 1e9;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        const FilterChoices choices = filterChoices(read.lines, cells);
        choicesMs = std::min(choicesMs, timer.nsecsElapsed() / 1e6);
    }
    std::printf("choices of the bar (years, types, levels, institutions): %.1f ms\n", choicesMs);
    for (qsizetype k = 3; k < args.size(); ++k) {
        ListFilter filter;
        filter.text = args.at(k);
        const FilterMatcher matcher(filter, cells, visible, {});
        double best[2] = {1e9, 1e9};
        size_t kept = 0;
        for (int t = 0; t < 2; ++t) {
            const ParallelScope scope(t == 0 ? 1 : all);
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer timer;
                timer.start();
                kept = filteredRows(read.lines, order, matcher).size();
                best[t] = std::min(best[t], timer.nsecsElapsed() / 1e6);
            }
        }
        std::printf("%-20s kept %8zu  1 thread %7.1f ms  %d threads %6.1f ms\n",
                    qPrintable(filter.text), kept, best[0], all, best[1]);
    }
    return 0;
}
