// A large block of memory: every byte of it can be written and read back, whatever its size
// (from the heap below a few huge pages, from the system above, with ends that fall inside a
// huge page), when it is made present in pieces that do not fall on page boundaries, and after
// it is moved.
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
};

QTEST_GUILESS_MAIN(LargeBufferTest)
#include "tst_large_buffer.moc"
