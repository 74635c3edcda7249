// How work is cut into pieces: the count a size gives, capped by the threads, the bounds that
// cover the work once, and the piece size and threads a ParallelScope sets for its lifetime.
#include "core/Parallel.h"
#include "core/WorkPieces.h"

#include <QTest>

using namespace veritan;

// The data rows run through the rule that turns an amount of work into a number of pieces, and the
// second test checks how nested ParallelScope objects override and give back the two settings that
// this rule reads.
class WorkPiecesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pieces_data()
    {
        QTest::addColumn<qsizetype>("amount");
        QTest::addColumn<qsizetype>("least");
        QTest::addColumn<int>("perThread");
        QTest::addColumn<int>("threads");
        QTest::addColumn<qsizetype>("forced"); // a ParallelScope's piece size, or 0
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("no work, no pieces")
            << qsizetype(0) << qsizetype(10) << 4 << 3 << qsizetype(0) << qsizetype(0);
        QTest::newRow("less than a piece is one piece")
            << qsizetype(7) << qsizetype(10) << 4 << 3 << qsizetype(0) << qsizetype(1);
        // Rounded down, so that no piece falls below the least size: 105 / 10 gives 10 pieces of
        // 10 or 11. A perThread of 0 lifts the cap, as 3 threads get 10 pieces here.
        QTest::newRow("pieces of at least the size")
            << qsizetype(105) << qsizetype(10) << 0 << 3 << qsizetype(0) << qsizetype(10);
        QTest::newRow("capped by the threads")
            << qsizetype(1000) << qsizetype(10) << 4 << 3 << qsizetype(0) << qsizetype(12);
        QTest::newRow("one per thread")
            << qsizetype(1000) << qsizetype(10) << 1 << 5 << qsizetype(0) << qsizetype(5);
        // A forced size rounds up instead, so that no piece exceeds it: 1000 / 3 gives 334 pieces,
        // although 1 per thread on 2 threads would allow just 2.
        QTest::newRow("a scope's size, past the cap")
            << qsizetype(1000) << qsizetype(10) << 1 << 2 << qsizetype(3) << qsizetype(334);
        QTest::newRow("a scope's size of one")
            << qsizetype(9) << qsizetype(100) << 4 << 1 << qsizetype(1) << qsizetype(9);
        QTest::newRow("a scope's size above the work")
            << qsizetype(9) << qsizetype(1) << 4 << 8 << qsizetype(50) << qsizetype(1);
    }
    void pieces()
    {
        QFETCH(qsizetype, amount);
        QFETCH(qsizetype, least);
        QFETCH(int, perThread);
        QFETCH(int, threads);
        QFETCH(qsizetype, forced);
        QFETCH(qsizetype, count);
        // The scope has to stand before the pieces are made, since the expected count depends on
        // its threads and its forced size.
        const ParallelScope scope(threads, forced);
        const Pieces pieces(amount, PieceSize{least, perThread});
        QCOMPARE(pieces.count(), count);
        // Consecutive, about equal, together the whole work.
        qsizetype at = 0;
        for (qsizetype p = 0; p < pieces.count(); ++p) {
            QCOMPARE(pieces.begin(p), at);
            QVERIFY(pieces.end(p) > pieces.begin(p));
            QVERIFY(pieces.end(p) - pieces.begin(p) <= pieces.largest());
            // Sizes differ by one at most: 105 in 10 pieces means five of 11 and five of 10.
            QVERIFY(pieces.end(p) - pieces.begin(p) >= pieces.largest() - 1);
            if (forced > 0)
                QVERIFY(pieces.end(p) - pieces.begin(p) <= forced);
            at = pieces.end(p);
        }
        QCOMPARE(at, amount);
    }

    void scopesNestAndRestore()
    {
        const int outside = workerCount();
        {
            const ParallelScope one(1, 7);
            QCOMPARE(workerCount(), 1);
            QCOMPARE(ParallelScope::pieceSize(), qsizetype(7));
            {
                // Threads only: the piece size of the outer scope holds.
                const ParallelScope many(6);
                QCOMPARE(workerCount(), 6);
                QCOMPARE(ParallelScope::pieceSize(), qsizetype(7));
                QCOMPARE(hashRangeParts(2), qsizetype(6));
                QCOMPARE(hashRangeParts(1), qsizetype(1));
            }
            QCOMPARE(workerCount(), 1);
            {
                // Zero threads does not inherit the enclosing scope's single thread but goes back
                // to the count found outside all scopes.
                const ParallelScope asOutside(0);
                QCOMPARE(workerCount(), outside);
            }
        }
        QCOMPARE(workerCount(), outside);
        // Zero stands for no forced size, so this also expects the test to start outside any
        // scope.
        QCOMPARE(ParallelScope::pieceSize(), qsizetype(0));
    }
};

QTEST_GUILESS_MAIN(WorkPiecesTest)
#include "tst_work_pieces.moc"
