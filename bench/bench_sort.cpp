// Times the order of the document list for every column of a register: the record indices as
// the list shows them sorted by that column, ascending, best of a few runs.
//   bench_sort FILES_DIR FILE [RUNS]
// prints one line "column=<n> ms=<best> distinct=<texts>" per column.
#include "list/ListOrder.h"
#include "list/RecordCells.h"
#include "core/SilentOperator.h"
#include "reference/ClassifierLoader.h"
#include "reference/Classifiers.h"
#include "register/RegisterFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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
    veritan::SilentOperator op;
    veritan::Classifiers classifiers;
    const veritan::SettingsLocation location(QDir::currentPath(),
                                             QFileInfo(args.at(1)).absoluteFilePath());
    if (!veritan::loadClassifiers(location, classifiers, op).ok)
        return 1;
    const veritan::ReadRegisterResult read = veritan::readRegisterFile(args.at(2));
    if (!read.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(read.error));
        return 1;
    }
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
