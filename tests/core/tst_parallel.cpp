#include "core/Parallel.h"
#include "core/ParallelInOrder.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace veritan;

class TestParallel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutAtLineEnds_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("parts");
        QTest::newRow("LF") << QByteArray("a\nbb\nccc\ndddd\n") << 3;
        QTest::newRow("CR LF never cut between CR and LF")
            << QByteArray("a\r\nb\r\nc\r\nd\r\n") << 7;
        QTest::newRow("lone CR") << QByteArray("aaa\rbbb\rccc\rddd") << 4;
        QTest::newRow("no line end") << QByteArray("abcdefgh") << 4;
        QTest::newRow("more parts than lines") << QByteArray("x\ny\n") << 15;
        QTest::newRow("empty") << QByteArray() << 3;
    }
    void cutAtLineEnds()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, parts);
        const QList<QByteArrayView> pieces = veritan::cutAtLineEnds(data, parts);
        QVERIFY(!pieces.isEmpty());
        QVERIFY(pieces.size() <= parts);
        QByteArray joined;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            joined += pieces[i].toByteArray();
            if (i + 1 < pieces.size()) {
                const char last = pieces[i].back();
                QVERIFY(last == '\n' || last == '\r');
                // A piece ending in CR is never followed by the LF of the same line end.
                if (last == '\r')
                    QVERIFY(pieces[i + 1].front() != '\n');
            }
        }
        QCOMPARE(joined, data);
    }

    void everyTaskRunsOnce_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("one thread") << 1;
        QTest::newRow("four threads") << 4;
        QTest::newRow("more threads than tasks") << 64;
    }
    void everyTaskRunsOnce()
    {
        QFETCH(int, workers);
        const ParallelScope threads(workers);
        std::vector<std::atomic<int>> runs(1000);
        runParallel(qsizetype(runs.size()), [&](qsizetype i) { runs[size_t(i)].fetch_add(1); });
        for (const auto& r : runs)
            QCOMPARE(r.load(), 1);
    }

    // The work set to run between pieces runs on the thread that set it: between its pieces of
    // runParallel when it works alone, while it waits for the other threads' pieces otherwise
    // (it takes none), between the chunks of runParallelInOrder; never on another thread or
    // once cleared.
    void betweenPiecesRunsOnTheSettingThreadOnly_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("four threads") << 4;
    }
    void betweenPiecesRunsOnTheSettingThreadOnly()
    {
        QFETCH(int, threads);
        const ParallelScope scope(threads);
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> calls{0};
        std::atomic<bool> otherThread{false};
        std::atomic<bool> withinPiece{false};
        std::atomic<int> piecesRunningHere{0}, piecesHere{0};
        const auto clear = qScopeGuard([] { setBetweenPieces({}); });
        setBetweenPieces([&] {
            ++calls;
            otherThread = otherThread || std::this_thread::get_id() != caller;
            withinPiece = withinPiece || piecesRunningHere > 0;
        });
        const auto piece = [&](qsizetype) {
            if (std::this_thread::get_id() == caller) {
                ++piecesRunningHere;
                ++piecesHere;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (std::this_thread::get_id() == caller)
                --piecesRunningHere;
        };
        runParallel(50, piece);
        // Alone, the setting thread works every piece; with others it works none, and waits
        // for theirs as long as they take.
        QCOMPARE(int(piecesHere), threads == 1 ? 50 : 0);
        const int beforeLong = calls;
        runParallel(8, [&](qsizetype i) {
            piece(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        });
        QVERIFY(calls > beforeLong);
        const int afterRun = calls;
        runParallelInOrder(50, 4, piece, [](qsizetype) { return true; });
        QVERIFY(calls > afterRun);
        // Another thread's parallel work does not call it.
        const int beforeOther = calls;
        std::thread other([&] { runParallel(50, piece); });
        other.join();
        QCOMPARE(int(calls), beforeOther);
        setBetweenPieces({});
        runParallel(50, piece);
        QCOMPARE(int(calls), beforeOther);
        QVERIFY(!otherThread);
        QVERIFY(!withinPiece);
    }

    // A step that cannot be cut into pieces runs on a thread of its own while the thread that
    // set its between-pieces work keeps doing it; without such work it runs right there. Its
    // failure reaches the caller either way.
    void stepLetsEventsRunOnlyWhereAsked()
    {
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> calls{0};
        std::thread::id ranOn;
        const auto step = [&] {
            ranOn = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        };
        runLettingEventsRun(step);
        QVERIFY(ranOn == caller);
        setBetweenPieces([&] { ++calls; });
        runLettingEventsRun(step);
        QVERIFY(ranOn != caller);
        QVERIFY2(calls >= 2, qPrintable(QString::number(calls)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runLettingEventsRun([] {
            throw std::runtime_error("disk full");
        }));
        setBetweenPieces({});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runLettingEventsRun([] {
            throw std::runtime_error("disk full");
        }));
    }

    void failureReachesCaller()
    {
        const ParallelScope threads(4);
        bool thrown = false;
        try {
            runParallel(100, [](qsizetype i) {
                if (i == 37)
                    throw std::runtime_error("chunk 37");
            });
        } catch (const std::runtime_error& e) {
            thrown = QByteArray(e.what()) == "chunk 37";
        }
        QVERIFY(thrown);
    }
};

QTEST_GUILESS_MAIN(TestParallel)
#include "tst_parallel.moc"
