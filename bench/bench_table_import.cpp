// Times the import of a table without the process around it: reading the table (readTable),
// then the checks of every row against the editor's rules and an empty register
// (planTableImport), the best of RUNS runs each.
//
//   bench_table_import FILES_DIR TABLE [RUNS]
//
// Prints "read_ms N", "check_ms N", "total_ms N" and "accepted N rejected N"; for a ".xlsx"
// also "unpack_ms N", the unpacking of its first sheet alone.
#include "core/SilentOperator.h"
#include "reference/ClassifierLoader.h"
#include "register/RegisterState.h"
#include "table/ColumnMapping.h"
#include "table/TableImport.h"
#include "table/TableReader.h"
#include "table/ZipArchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <limits>

using namespace veritan;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_table_import FILES_DIR TABLE [RUNS]\n");
        return 2;
    }
    const QString filesDir = QString::fromLocal8Bit(argv[1]);
    const QString tablePath = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    SilentOperator op;
    Classifiers classifiers;
    if (!loadClassifiers(SettingsLocation(filesDir, filesDir), classifiers, op).ok) {
        std::fprintf(stderr, "the classifiers in %s do not load\n", argv[1]);
        return 1;
    }
    qint64 bestRead = std::numeric_limits<qint64>::max(), bestCheck = bestRead,
           bestTotal = bestRead;
    qsizetype accepted = 0, rejected = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        const Table table = readTable(tablePath);
        const qint64 read = timer.elapsed();
        if (!table.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(table.error));
            return 1;
        }
        RegisterState state;
        state.fileName = QStringLiteral("bench.diplom");
        state.listsCreated = true;
        const TableHeading heading = findHeading(table);
        const TableImportPlan plan =
            planTableImport(table, heading, guessMapping(heading), state, classifiers);
        const qint64 total = timer.elapsed();
        if (!plan.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(plan.error));
            return 1;
        }
        accepted = plan.accepted.size();
        rejected = plan.rejected.size();
        bestRead = std::min(bestRead, read);
        bestCheck = std::min(bestCheck, total - read);
        bestTotal = std::min(bestTotal, total);
    }
    if (tablePath.endsWith(QStringLiteral(".xlsx"))) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            ZipArchive zip;
            QByteArray sheet;
            if (!zip.open(tablePath).isEmpty() ||
                !zip.read(QStringLiteral("xl/worksheets/sheet1.xml"), sheet, TableEntryMaxBytes)
                     .isEmpty())
                break;
            best = std::min(best, timer.elapsed());
        }
        std::printf("unpack_ms %lld\n", static_cast<long long>(best));
    }
    std::printf("read_ms %lld\ncheck_ms %lld\ntotal_ms %lld\naccepted %lld rejected %lld\n",
                static_cast<long long>(bestRead), static_cast<long long>(bestCheck),
                static_cast<long long>(bestTotal), static_cast<long long>(accepted),
                static_cast<long long>(rejected));
    return 0;
}
