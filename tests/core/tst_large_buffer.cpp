// A large block of memory: every byte of it can be written and read back, whatever its size
// (from the heap below a few huge pages, from the system above, with ends that fall inside a
// huge page), when it is made present in pieces that do not fall on page boundaries, and after
// it is moved. Huge pages are given up when they come slower than small pages would, and not
// for one slow page among fast ones.
#include "core/LargeBuffer.h"

#include <QTest>

#include <utility>

using namespace veritan;

class LargeBufferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyByteKept_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("pieces");
        constexpr qint64 HugePage = qint64(2) << 20;
        QTest::newRow("nothing") << qint64(0) << 1;
        QTest::newRow("a few bytes") << qint64(7) << 3;
        QTest::newRow("just below the system's blocks") << 4 * HugePage - 1 << 5;
        QTest::newRow("exactly four huge pages") << 4 * HugePage << 4;
        QTest::newRow("ending inside a huge page") << 9 * HugePage + 12345 << 7;
    }
    void everyByteKept()
    {
        QFETCH(qint64, size);
        QFETCH(int, pieces);
        LargeBuffer buffer{size_t(size)};
        QCOMPARE(buffer.size(), size_t(size));
        QVERIFY(size == 0 || buffer.data());
        const auto byteAt = [](qint64 i) { return char(i * 131 + i / 4096); };
        // Pieces as threads take them, in any order; the last one asks for more than there is.
        for (int k = pieces - 1; k >= 0; --k) {
            const qint64 begin = size * k / pieces, end = size * (k + 1) / pieces;
            buffer.makePresent(size_t(begin), size_t(end - begin + (k == pieces - 1 ? 100 : 0)));
            for (qint64 i = begin; i < end; ++i)
                buffer.data()[i] = byteAt(i);
        }
        LargeBuffer moved = std::move(buffer);
        QCOMPARE(buffer.size(), size_t(0));
        QVERIFY(!buffer.data());
        LargeBuffer assigned{size_t(1) << 20};
        assigned = std::move(moved);
        QCOMPARE(assigned.size(), size_t(size));
        for (qint64 i = 0; i < size; ++i)
            if (assigned.data()[i] != byteAt(i))
                QFAIL(qPrintable(QStringLiteral("byte %1 changed").arg(i)));
    }

    // The times of whole huge pages one after the other, in tenths of a millisecond, and the
    // first of them after which huge pages are given up (-1: never).
    void hugePagesGivenUp_data()
    {
        QTest::addColumn<QList<int>>("tenthsOfMs");
        QTest::addColumn<int>("givenUpAt");
        QTest::newRow("all fast") << QList<int>(60, 3) << -1;
        QTest::newRow("all at the budget") << QList<int>(60, 10) << -1;
        QTest::newRow("the first one slow") << QList<int>{60, 3, 3} << 0;
        QTest::newRow("one slow among fast ones") << QList<int>{3, 3, 45, 3, 3, 3, 3, 3, 3} << -1;
        QTest::newRow("two slow close together") << QList<int>{3, 3, 45, 3, 45, 3} << 4;
        QTest::newRow("slow ones far apart")
            << QList<int>{45, 3, 3, 3, 3, 3, 3, 45, 3, 3, 3, 3, 3, 3, 45, 3} << -1;
        // Fast pages make up for a slow one that follows only as far as the slack goes.
        QTest::newRow("fast ones run out") << (QList<int>(40, 2) << 50 << 50 << 50) << 41;
        QTest::newRow("a little over the budget, long") << QList<int>(60, 12) << 20;
    }
    void hugePagesGivenUp()
    {
        QFETCH(QList<int>, tenthsOfMs);
        QFETCH(int, givenUpAt);
        constexpr size_t HugePage = size_t(2) << 20;
        HugePageCosts costs;
        int at = -1;
        for (int i = 0; i < tenthsOfMs.size() && at < 0; ++i)
            if (costs.tooSlow(HugePage, qint64(tenthsOfMs[i]) * 100 * 1000))
                at = i;
        QCOMPARE(at, givenUpAt);
    }

    // A page made present in two parts costs the budget of its parts together.
    void partsOfAPageShareItsBudget()
    {
        constexpr size_t HugePage = size_t(2) << 20;
        HugePageCosts costs;
        QVERIFY(!costs.tooSlow(HugePage / 4, 3 * 1000 * 1000));
        QVERIFY(!costs.tooSlow(3 * HugePage / 4, 0));
        QVERIFY(costs.tooSlow(HugePage / 4, 3 * 1000 * 1000));
    }
};

QTEST_GUILESS_MAIN(LargeBufferTest)
#include "tst_large_buffer.moc"
