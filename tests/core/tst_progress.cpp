// The steps of the progress bar: the window hears of every position k × 28 ÷ n reached and of
// nothing else, however the counts come, and the bar over threads shows the pieces that have
// ended together with the owner's own, or, where the owner waits, while it waits.
#include "core/Parallel.h"
#include "core/Progress.h"
#include "support/RecordingProgress.h"

#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace veritan;
using namespace veritan::test;

namespace {

// What the window must be told for the counts: each position that differs from the last one.
QList<int> positionsOf(qsizetype total, const QList<qsizetype>& counts)
{
    QList<int> positions;
    for (const qsizetype k : counts) {
        const int p = total > 0 ? int(k * ProgressMax / total) : 0;
        if (positions.isEmpty() || positions.last() != p)
            positions.append(p);
    }
    return positions;
}

} // namespace

class ProgressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void steps_data()
    {
        QTest::addColumn<qsizetype>("total");
        QTest::addColumn<QList<qsizetype>>("counts");
        for (const qsizetype total : {1, 3, 27, 28, 29, 100, 1000, 12345}) {
            QList<qsizetype> upward;
            for (qsizetype k = 0; k <= total; ++k)
                upward.append(k);
            QTest::addRow("every count up to %lld", static_cast<long long>(total))
                << total << upward;
        }
        QTest::newRow("counts going back and forth")
            << qsizetype(100) << QList<qsizetype>{0, 50, 3, 4, 99, 100, 36, 35, 36, 0};
        QTest::newRow("no total") << qsizetype(0) << QList<qsizetype>{0, 5, 9};
        QTest::newRow("beyond the total") << qsizetype(10) << QList<qsizetype>{9, 10, 11, 30};
    }
    void steps()
    {
        QFETCH(qsizetype, total);
        QFETCH(QList<qsizetype>, counts);
        RecordingProgress progress;
        ProgressSteps steps(progress, total);
        for (const qsizetype k : counts)
            steps.at(k);
        QCOMPARE(progress.positions, positionsOf(total, counts));
    }

    // On one thread the pieces run one after the other on the owner: the bar goes through the
    // positions of the whole count.
    void piecesOnOneThread()
    {
        const ParallelScope one(1);
        RecordingProgress progress;
        ParallelProgress shared(progress, 10);
        runParallel(3, [&](qsizetype p) {
            ParallelProgress::Piece share(shared);
            const qsizetype size = p == 2 ? 4 : 3;
            for (qsizetype i = 1; i <= size; ++i)
                share.at(i);
            share.end(size);
        });
        shared.finish();
        QList<qsizetype> counts;
        for (qsizetype k = 1; k <= 10; ++k)
            counts.append(k);
        QCOMPARE(progress.positions, positionsOf(10, counts));
    }

    // Only the owner's thread moves the bar, and once all is done it shows the end.
    void piecesOnManyThreads()
    {
        const ParallelScope many(8);
        RecordingProgress progress;
        QThread* const owner = QThread::currentThread();
        std::atomic<bool> elsewhere{false};
        struct Watch final : Progress
        {
            RecordingProgress& inner;
            QThread* owner;
            std::atomic<bool>& elsewhere;
            Watch(RecordingProgress& p, QThread* o, std::atomic<bool>& e)
                : inner(p), owner(o), elsewhere(e)
            {
            }
            void show(const QString& text) override { inner.show(text); }
            void hide() override { inner.hide(); }
            void setPosition(int position) override
            {
                if (QThread::currentThread() != owner)
                    elsewhere = true;
                inner.setPosition(position);
            }
        } watch(progress, owner, elsewhere);
        ParallelProgress watched(watch, 64 * 100);
        runParallel(64, [&](qsizetype) {
            ParallelProgress::Piece share(watched);
            for (qsizetype i = 1; i <= 100; ++i)
                share.at(i);
            share.end(100);
        });
        watched.finish();
        QVERIFY(!elsewhere);
        QCOMPARE(progress.positions.last(), ProgressMax);
        QVERIFY(std::is_sorted(progress.positions.begin(), progress.positions.end()));
    }

    // A window's thread takes no piece of the work: it moves the bar while it waits, by the
    // pieces that have ended.
    void barMovesWhileTheWindowsThreadWaits()
    {
        const ParallelScope four(4);
        RecordingProgress progress;
        setBetweenPieces([] {});
        const auto clear = qScopeGuard([] { setBetweenPieces({}); });
        ParallelProgress shared(progress, 16);
        runParallel(16, [&](qsizetype) {
            ParallelProgress::Piece share(shared);
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            share.end(1);
        });
        const QList<int> whileWaiting = progress.positions;
        shared.finish();
        QVERIFY2(std::any_of(whileWaiting.begin(), whileWaiting.end(),
                             [](int p) { return p > 0 && p < ProgressMax; }),
                 qPrintable(QString::number(whileWaiting.size())));
        QCOMPARE(progress.positions.last(), ProgressMax);
    }
};

QTEST_GUILESS_MAIN(ProgressTest)
#include "tst_progress.moc"
