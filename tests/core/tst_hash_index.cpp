// The table of items found by their hashes: items that share a home slot or the high half of
// their hash are told apart by the caller, probes wrap past the end of the table, and growth
// keeps every item findable.
#include "core/HashIndex.h"

#include <QTest>

#include <vector>

using namespace veritan;

namespace {

struct Item
{
    quint64 hash;
    int key; // what makes two items the same
};

// Finds or adds every item in order; gives for each the number of the item it was found as.
std::vector<quint32> firstOfEach(HashIndex& table, const QList<Item>& items, bool grows)
{
    std::vector<quint32> found;
    qsizetype held = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (grows && table.needsGrowth(held))
            table.grow([&](quint32 item) { return items.at(item).hash; });
        table.prefetch(items.at(i).hash);
        const auto [item, added] =
            table.findOrAdd(items.at(i).hash, quint32(i), [&](quint32 earlier) {
                return items.at(earlier).key == items.at(i).key;
            });
        if (added != (item == quint32(i)))
            return {};
        held += added;
        found.push_back(item);
    }
    return found;
}

// The expected answer: the first item with the same key.
std::vector<quint32> firstByKey(const QList<Item>& items)
{
    std::vector<quint32> first;
    for (qsizetype i = 0; i < items.size(); ++i) {
        qsizetype k = 0;
        while (items.at(k).key != items.at(i).key)
            ++k;
        first.push_back(quint32(k));
    }
    return first;
}

} // namespace

Q_DECLARE_METATYPE(QList<Item>)

class HashIndexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findOrAdd_data()
    {
        QTest::addColumn<QList<Item>>("items");
        QTest::addColumn<bool>("grows"); // else reset with room for all

        // Low bits 15: the last of 16 slots, so that probes wrap to the first.
        const quint64 last = 15;
        QTest::newRow("equal keys under one hash")
            << QList<Item>{{42, 1}, {42, 1}, {43, 2}, {42, 1}} << false;
        QTest::newRow("one hash, different keys: the caller tells them apart")
            << QList<Item>{{42, 1}, {42, 2}, {42, 1}, {42, 3}, {42, 2}} << false;
        QTest::newRow("one home slot, different high halves, wrapping")
            << QList<Item>{{(1ull << 32) | last, 1},
                           {(2ull << 32) | last, 2},
                           {(3ull << 32) | last, 3},
                           {(2ull << 32) | last, 2},
                           {(1ull << 32) | last, 1}}
            << false;
        QTest::newRow("one high half, different home slots")
            << QList<Item>{{(7ull << 32) | 1, 1}, {(7ull << 32) | 2, 2}, {(7ull << 32) | 1, 1}}
            << false;
        QTest::newRow("hash 0 and the highest hash")
            << QList<Item>{{0, 1}, {~quint64(0), 2}, {0, 1}, {~quint64(0), 2}} << false;
        QList<Item> many;
        for (int i = 0; i < 5000; ++i)
            many.append({(quint64(i % 700) << 32) | (quint64(i % 700) * 16 + 15), i % 700});
        QTest::newRow("grown from nothing, keys repeating") << many << true;
        QTest::newRow("room made at once, keys repeating") << many << false;
    }
    void findOrAdd()
    {
        QFETCH(QList<Item>, items);
        QFETCH(bool, grows);
        HashIndex table;
        if (!grows)
            table.reset(items.size());
        QCOMPARE(firstOfEach(table, items, grows), firstByKey(items));
    }

    // A table reset for other work forgets what it held, also when it keeps its memory.
    void resetForgets()
    {
        const QList<Item> items{{1, 1}, {2, 2}, {3, 3}};
        HashIndex table;
        table.reset(1000);
        QCOMPARE(firstOfEach(table, items, false), firstByKey(items));
        table.reset(3);
        const QList<Item> other{{2, 5}, {1, 1}, {2, 5}};
        QCOMPARE(firstOfEach(table, other, false), firstByKey(other));
    }
};

QTEST_GUILESS_MAIN(HashIndexTest)
#include "tst_hash_index.moc"
