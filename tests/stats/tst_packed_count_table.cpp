// The packed count table: counts and first indexes of many keys, a key counted as often as its
// count can hold, and indexes that go back.
#include "stats/PackedCountTable.h"

#include <QTest>

#include <map>

using namespace veritan;

namespace {

struct Counted
{
    quint32 count = 0;
    quint32 first = 0;
    bool operator==(const Counted&) const = default;
};

template <int Bits> std::map<quint64, Counted> contentsOf(const PackedCountTable<Bits>& table)
{
    std::map<quint64, Counted> found;
    table.forEach([&](quint64 key, quint32 count, quint32 first) {
        QVERIFY2(found.emplace(key, Counted{count, first}).second, "a key counted twice");
    });
    return found;
}

} // namespace

class PackedCountTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Keys of every size the key bits hold, key 0 among them, counted in turn so that the table
    // grows many times between their records; indexes in order and, in the second row, a walk
    // whose pieces come back to earlier indexes.
    void countsManyKeys_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("indexes in order") << false;
        QTest::newRow("indexes going back") << true;
    }
    void countsManyKeys()
    {
        QFETCH(bool, backwards);
        PackedCountTable<24> table;
        std::map<quint64, Counted> expected;
        const quint64 top = (quint64(1) << PackedCountTable<24>::KeyBits) - 1;
        quint32 index = 0;
        for (int round = 0; round < 3; ++round) {
            for (quint64 k = 0; k < 5000; ++k) {
                const quint64 key = k % 2 ? top - k * 7919 : k * 104729;
                const quint32 at = backwards ? 1000000 - index : index;
                ++index;
                QVERIFY(table.add(key, at));
                Counted& e = expected[key];
                e.first = e.count == 0 ? at : qMin(e.first, at);
                ++e.count;
            }
        }
        QCOMPARE(table.size(), expected.size());
        QCOMPARE(contentsOf(table), expected);
    }

    // A count of two bits holds three records of a key; the fourth is refused and left to the
    // caller, and the other keys count on.
    void refusesARecordBeyondTheLargestCount()
    {
        PackedCountTable<2> table;
        for (quint32 i = 0; i < 3; ++i)
            QVERIFY(table.add(9, 10 + i));
        QVERIFY(!table.add(9, 20));
        QVERIFY(table.add(8, 21));
        const std::map<quint64, Counted> expected{{8, {1, 21}}, {9, {3, 10}}};
        QCOMPARE(contentsOf(table), expected);
    }
};

QTEST_APPLESS_MAIN(PackedCountTableTest)
#include "tst_packed_count_table.moc"
