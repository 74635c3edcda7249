// Items grouped by part of the hash range, piece by piece: every item comes back exactly once, in
// the part its hash names, and in the order of the items within each part however the items
// are cut into pieces; the item handed on as "later" is one of the same part further on.
#include "core/PartsByHash.h"

#include <QTest>

#include <vector>

using namespace veritan;

class PartsByHashTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupsEveryItemInOrder_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("pieces");
        QTest::newRow("no item") << 0 << 1;
        QTest::newRow("one piece") << 1000 << 1;
        QTest::newRow("pieces of unequal size") << 1000 << 7;
        QTest::newRow("as many pieces as items") << 40 << 40;
    }
    void groupsEveryItemInOrder()
    {
        QFETCH(int, items);
        QFETCH(int, pieces);
        // Hashes whose top bits run through every part, some parts left empty.
        std::vector<quint64> hashes;
        for (int i = 0; i < items; ++i)
            hashes.push_back((quint64(i * 7 % 13) << 60) | quint64(i));
        PartsByHash parts;
        parts.prepare(items, pieces);
        // The pieces grouped out of order, as threads may.
        for (int k = pieces - 1; k >= 0; --k)
            parts.group(k, qsizetype(items) * k / pieces, qsizetype(items) * (k + 1) / pieces,
                        hashes.data());
        std::vector<int> seen(size_t(items), 0);
        for (qsizetype p = 0; p < PartsByHash::Count; ++p) {
            std::vector<quint32> inPart;
            parts.forEach(p, [&](quint32 item, qint64 later, qint64 farther) {
                inPart.push_back(item);
                for (const qint64 ahead : {later, farther})
                    if (ahead >= 0) {
                        QCOMPARE(PartsByHash::partOf(hashes[size_t(ahead)]), p);
                        QVERIFY(quint32(ahead) > item);
                    }
                QVERIFY(farther < 0 || farther > later);
            });
            QCOMPARE(qsizetype(inPart.size()), parts.members(p));
            for (size_t k = 0; k < inPart.size(); ++k) {
                QCOMPARE(PartsByHash::partOf(hashes[inPart[k]]), p);
                if (k > 0)
                    QVERIFY(inPart[k] > inPart[k - 1]);
                ++seen[inPart[k]];
            }
        }
        for (int i = 0; i < items; ++i)
            QCOMPARE(seen[size_t(i)], 1);
    }
};

QTEST_APPLESS_MAIN(PartsByHashTest)
#include "tst_parts_by_hash.moc"
