// The fingerprint of a register's record lines, which binds a recovery journal to the lines it
// changes: the same whatever the number of threads, and different for lines that differ in
// any way a replay by record number would notice.
#include "core/Parallel.h"
#include "register/RecordsFingerprint.h"

#include <QTest>

using namespace veritan;

namespace {

// More lines than one piece of the parallel hash holds, of uneven lengths.
QList<QByteArray> manyLines()
{
    QList<QByteArray> lines;
    // The content depends on the index alone, so each call gives the same lines. The largest
    // product, 29999 * 7919 = 237562081, fits an int.
    for (int i = 0; i < 30000; ++i)
        lines.append(QByteArray::number(i * 7919) + QByteArray(i % 37, char('a' + i % 26)));
    return lines;
}

} // namespace

// All tests take their input from manyLines, whose size makes the hash work in several pieces.
// They compare whole fingerprints, first across thread counts, then across small changes to the
// lines, and at last after a trip through text.
class RecordsFingerprintTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameWithAnyThreadCount_data()
    {
        QTest::addColumn<int>("threads");
        for (const int n : {2, 3, 7, 15, 64})
            QTest::addRow("%d threads", n) << n;
    }
    void sameWithAnyThreadCount()
    {
        QFETCH(int, threads);
        const QList<QByteArray> lines = manyLines();
        RecordsFingerprint one;
        {
            // The braces end the one-thread scope before the scope with the row's count begins, so
            // the two settings never overlap.
            ParallelScope scope(1);
            one = RecordsFingerprint::of(lines);
        }
        ParallelScope scope(threads);
        QCOMPARE(RecordsFingerprint::of(lines), one);
        QCOMPARE(one.records, lines.size());
    }

    void differentLinesDiffer_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("one bit of one line") << 0;
        QTest::newRow("two lines swapped") << 1;
        QTest::newRow("a byte moved to the next line") << 2;
        QTest::newRow("a line removed") << 3;
        QTest::newRow("an empty line added at the end") << 4;
        QTest::newRow("last lines of two pieces swapped") << 5;
    }
    void differentLinesDiffer()
    {
        QFETCH(int, change);
        const QList<QByteArray> lines = manyLines();
        QList<QByteArray> other = lines;
        switch (change) {
        case 0:
            other[20000][0] = char(other[20000][0] ^ 4);
            break;
        case 1:
            other.swapItemsAt(100, 101);
            break;
        case 2:
            other[11].append(other[12].front());
            other[12].remove(0, 1);
            break;
        case 3:
            other.removeAt(29999);
            break;
        case 4:
            // An empty line adds no bytes, so only the number of lines gives it away.
            other.append(QByteArray());
            break;
        case 5:
            // Counting from 0, these are the last lines of the first two runs of 8192, so the
            // order must count across pieces as well as within one.
            other.swapItemsAt(8191, 16383);
            break;
        }
        // Makes sure the change had an effect, since swapping two equal lines would make the next
        // check meaningless.
        QVERIFY(other != lines);
        QVERIFY(RecordsFingerprint::of(other) != RecordsFingerprint::of(lines));
    }

    void textReadsBack()
    {
        const RecordsFingerprint f = RecordsFingerprint::of(manyLines());
        QCOMPARE(RecordsFingerprint::fromText(f.text()), std::optional(f));
        // The bad texts have too few parts, a third part that is too short, a negative count, a
        // digit that is not hexadecimal, or a part too many.
        for (const char* bad : {"", "1 2", "1 2 3", "-1 0 0000000000000000", "1 2 000000000000000g",
                                "1 2 0000000000000000 4"})
            QVERIFY2(!RecordsFingerprint::fromText(bad), bad);
    }
};

QTEST_GUILESS_MAIN(RecordsFingerprintTest)
#include "tst_records_fingerprint.moc"
