// Times the order of the document list for every column of a register: the record indices as
// the list shows them sorted by that column, ascending, best of a few runs.
//   bench_sort FILES_DIR FILE [RUNS]
// prints one line "column=<n> ms=<best> distinct=<texts>" per column.
#include "BenchInputs.h"

#include "list/ListOrder.h"
#include "list/RecordCells.h"
#include "reference/Classifiers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_sort FILES_DIR FILE [RUNS]\n");
        return 2;
    }
    const int runs = args.size() > 3 ? qMax(1, args.at(3).toInt()) : 3;
    veritan::Classifiers classifiers;
    veritan::ReadRegisterResult read;
    if (!veritan::loadBenchClassifiers(args.at(1), classifiers) ||
        !veritan::readBenchRegister(args.at(2), read))
        return 1;
    const veritan::RecordCells cells(classifiers);
    for (int column = 0; column < 16; ++column) {
        qint64 best = -1;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            const std::vector<quint32> order =
                veritan::sortedRecords(read.lines, cells, column, Qt::AscendingOrder);
            const qint64 ms = timer.elapsed();
            if (best < 0 || ms < best)
                best = ms;
            if (order.size() != size_t(read.lines.size()))
                return 1;
        }
        QSet<QByteArrayView> distinct;
        for (const QByteArray& line : read.lines)
            distinct.insert(cells.cellOfLine(line, column));
        std::printf("column=%d ms=%lld distinct=%lld\n", column, best,
                    static_cast<long long>(distinct.size()));
    }
    return 0;
}
