// The merge's search for key hashes that occur more than once among all pieces of its sources:
// repeats within a piece and across pieces, in partitions of the hash range far apart, with
// empty pieces, on one thread and on many.
#include "core/Parallel.h"
#include "merge/RepeatedKeyHashes.h"

#include <QTest>

#include <map>
#include <vector>

using namespace veritan;

using PieceHashes = std::vector<quint64>;
Q_DECLARE_METATYPE(std::vector<PieceHashes>)

namespace {

// The top bits pick the partition: these lie in the first, a middle and the last one.
constexpr quint64 First = 1, Middle = (quint64(128) << 56) | 7, Last = ~quint64(0);

} // namespace

class RepeatedKeyHashesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void repeated_data()
    {
        QTest::addColumn<std::vector<PieceHashes>>("pieces");
        QTest::addColumn<int>("threads");
        for (const int threads : {1, 8}) {
            const char* const on = threads == 1 ? " (one thread)" : " (eight threads)";
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s%s", name, on);
            };
            row("no pieces") << std::vector<PieceHashes>{} << threads;
            row("nothing repeats")
                << std::vector<PieceHashes>{{First, Middle}, {}, {Last, 2}} << threads;
            row("a repeat within one piece")
                << std::vector<PieceHashes>{{Middle, 3, Middle, Middle}} << threads;
            row("repeats across pieces, empty pieces between")
                << std::vector<PieceHashes>{{Last, First}, {}, {}, {Middle, First}, {Last}}
                << threads;
            row("hash 0 and neighbours of a repeat")
                << std::vector<PieceHashes>{{0, Middle - 1}, {0, Middle + 1, Middle}} << threads;
            PieceHashes spread;
            for (quint64 k = 0; k < 3000; ++k)
                spread.push_back((k % 1000) * 0x9E3779B97F4A7C15ULL);
            row("many hashes over every partition")
                << std::vector<PieceHashes>{spread, {1000 * 0x9E3779B97F4A7C15ULL}, spread}
                << threads;
        }
    }
    void repeated()
    {
        QFETCH(std::vector<PieceHashes>, pieces);
        QFETCH(int, threads);
        const ParallelScope scope(threads);
        RepeatedKeyHashes repeated;
        repeated.reset(qsizetype(pieces.size()));
        runParallel(qsizetype(pieces.size()),
                    [&](qsizetype p) { repeated.setPiece(p, pieces[size_t(p)]); });
        repeated.find();

        std::map<quint64, int> seen;
        for (const PieceHashes& piece : pieces)
            for (const quint64 h : piece)
                ++seen[h];
        bool any = false;
        for (const auto& [hash, count] : seen) {
            QVERIFY2(repeated.contains(hash) == (count > 1), qPrintable(QString::number(hash)));
            any = any || count > 1;
        }
        QCOMPARE(repeated.any(), any);
        if (!seen.count(Middle + 2))
            QVERIFY(!repeated.contains(Middle + 2));
    }

    // Set for other sources, it forgets what it found.
    void resetForgets()
    {
        RepeatedKeyHashes repeated;
        repeated.reset(1);
        repeated.setPiece(0, {5, 5});
        repeated.find();
        QVERIFY(repeated.contains(5));
        repeated.reset(2);
        repeated.setPiece(0, {5});
        repeated.setPiece(1, {6});
        repeated.find();
        QVERIFY(!repeated.any());
        QVERIFY(!repeated.contains(5));
    }
};

QTEST_GUILESS_MAIN(RepeatedKeyHashesTest)
#include "tst_repeated_key_hashes.moc"
