// The table of key-hash counts behind the key index: hashes that share a home slot, probes that
// wrap past the end of the table, growth with counts that fell to nothing, counts that never
// fall below zero, and a table emptied and counted again.
#include "core/HashCounts.h"

#include <QTest>

#include <map>

using namespace veritan;

namespace {

// Hashes whose low bits are 15: in the smallest table (16 slots) they all start at its last
// slot, so their probes wrap to the first one; they differ only in their high bits.
constexpr quint64 atLastSlot(quint64 k)
{
    return (k << 32) | 15;
}

struct Change
{
    quint64 hash;
    int delta;
};

} // namespace

Q_DECLARE_METATYPE(QList<Change>)

class HashCountsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void counts_data()
    {
        QTest::addColumn<qsizetype>("reserved");
        QTest::addColumn<QList<Change>>("changes");
        QTest::newRow("one hash, up and down")
            << qsizetype(0) << QList<Change>{{7, 1}, {7, 1}, {7, -1}, {7, 3}};
        QTest::newRow("home slots shared, probes wrapping past the end")
            << qsizetype(4)
            << QList<Change>{{atLastSlot(1), 1},  {atLastSlot(2), 1}, {atLastSlot(3), 2},
                             {atLastSlot(2), -1}, {atLastSlot(4), 1}, {atLastSlot(3), -1}};
        QTest::newRow("a count never falls below zero")
            << qsizetype(0) << QList<Change>{{5, 1}, {5, -3}, {5, 1}, {6, -1}, {6, 2}};
        QTest::newRow("a hash removed and added again after others took the next slots")
            << qsizetype(4)
            << QList<Change>{{atLastSlot(1), 1},
                             {atLastSlot(2), 1},
                             {atLastSlot(1), -1},
                             {atLastSlot(3), 1},
                             {atLastSlot(1), 1}};
        QList<Change> growing;
        // Far beyond the room reserved, with every third count dropped on the way: growth keeps
        // the live counts and forgets the dropped ones.
        for (quint64 k = 0; k < 3000; ++k) {
            growing.append({atLastSlot(k % 1000), 1});
            if (k % 3 == 0)
                growing.append({atLastSlot((k + 500) % 1000), -1});
        }
        QTest::newRow("growth from a small table") << qsizetype(2) << growing;
        QTest::newRow("hash 0 and the highest hash")
            << qsizetype(0) << QList<Change>{{0, 1}, {~quint64(0), 2}, {0, 1}};
    }
    void counts()
    {
        QFETCH(qsizetype, reserved);
        QFETCH(QList<Change>, changes);
        HashCounts table;
        table.reserve(reserved);
        std::map<quint64, int> expected;
        for (const Change& c : changes) {
            table.prefetch(c.hash);
            table.change(c.hash, c.delta);
            expected[c.hash] = qMax(0, expected[c.hash] + c.delta);
        }
        qsizetype distinct = 0;
        bool repeated = false;
        for (const auto& [hash, count] : expected) {
            QCOMPARE(table.count(hash), count);
            distinct += count > 0;
            repeated = repeated || count > 1;
        }
        QCOMPARE(table.distinct(), distinct);
        QCOMPARE(table.anyRepeated(), repeated);
        QCOMPARE(table.count(atLastSlot(123456)), 0);

        // Emptied, the table counts again from nothing in the memory it has.
        table.reset();
        QCOMPARE(table.distinct(), qsizetype(0));
        QVERIFY(!table.anyRepeated());
        for (const auto& [hash, count] : expected)
            QCOMPARE(table.count(hash), 0);
        table.change(changes.first().hash, 2);
        QCOMPARE(table.count(changes.first().hash), 2);
        QCOMPARE(table.distinct(), qsizetype(1));
    }

    void emptyTable()
    {
        HashCounts table;
        table.prefetch(1);
        QCOMPARE(table.count(1), 0);
        table.change(1, -1);
        QCOMPARE(table.count(1), 0);
        QCOMPARE(table.distinct(), qsizetype(0));
        table.change(1, 1);
        table.clear();
        QCOMPARE(table.count(1), 0);
    }
};

QTEST_GUILESS_MAIN(HashCountsTest)
#include "tst_hash_counts.moc"
