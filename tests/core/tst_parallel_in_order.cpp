// Chunks produced on the pool and consumed in order on the calling thread: the order, the bound
// on chunks made ahead, stopping part-way and failures.
#include "core/Parallel.h"
#include "core/ParallelInOrder.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <stdexcept>
#include <vector>

using namespace veritan;

class TestParallelInOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The consumer lets pending events run (a window's progress bar), and an event may hand
    // work to Qt's global pool and wait for it (Qt paints large areas so) while every producer
    // waits for that consumer: the producers keep off Qt's pool, so the work gets a thread.
    void consumerMayWaitForQtsPool()
    {
        QThreadPool* qtPool = QThreadPool::globalInstance();
        const ParallelScope threads(qtPool->maxThreadCount() + 2);
        std::atomic<bool> ranOnQtsPool{false};
        bool waited = true;
        runParallelInOrder(
            100, 4, [](qsizetype) {},
            [&](qsizetype i) {
                if (i == 0) {
                    // Long enough for every producer to fill the window and wait.
                    QThread::msleep(100);
                    QSemaphore done;
                    qtPool->start([&] {
                        ranOnQtsPool = true;
                        done.release();
                    });
                    waited = done.tryAcquire(1, 10000);
                }
                return true;
            });
        QVERIFY(waited);
        QVERIFY(ranOnQtsPool);
    }

    void consumedInOrderOnTheCallingThread_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("ahead");
        // Chunks of uneven length end out of order, and a slow write holds the window full:
        // the caller waits for a chunk others are still making, and the threads for a slot.
        QTest::addColumn<bool>("uneven");
        QTest::newRow("one thread") << 1 << 4 << false;
        QTest::newRow("eight threads, four ahead") << 8 << 4 << false;
        QTest::newRow("eight threads, one ahead") << 8 << 1 << false;
        QTest::newRow("more threads than chunks") << 64 << 500 << false;
        QTest::newRow("eight threads, uneven chunks") << 8 << 6 << true;
        QTest::newRow("eight threads, one ahead, uneven") << 8 << 1 << true;
    }
    void consumedInOrderOnTheCallingThread()
    {
        QFETCH(int, workers);
        QFETCH(int, ahead);
        QFETCH(bool, uneven);
        const ParallelScope threads(workers);
        constexpr qsizetype Count = 300;
        std::vector<std::atomic<int>> produced(Count);
        std::atomic<qsizetype> consumedSoFar{0};
        std::atomic<bool> beyondWindow{false};
        QList<qsizetype> consumed;
        bool otherThread = false;
        QThread* const caller = QThread::currentThread();
        runParallelInOrder(
            Count, ahead,
            [&](qsizetype i) {
                if (i >= consumedSoFar.load() + ahead)
                    beyondWindow = true;
                if (uneven)
                    std::this_thread::sleep_for(std::chrono::microseconds(i * 37 % 5 * 150));
                produced[size_t(i)].fetch_add(1);
            },
            [&](qsizetype i) {
                otherThread = otherThread || QThread::currentThread() != caller;
                if (uneven && i % 11 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(400));
                if (produced[size_t(i)].load() != 1)
                    return false;
                consumed.append(i);
                consumedSoFar = i + 1;
                return true;
            });
        QCOMPARE(consumed.size(), Count);
        for (qsizetype i = 0; i < Count; ++i)
            QCOMPARE(consumed.at(i), i);
        QVERIFY(!otherThread);
        QVERIFY(!beyondWindow);
    }

    void consumerStopsTheWork()
    {
        const ParallelScope threads(8);
        std::atomic<qsizetype> highest{-1};
        qsizetype last = -1;
        runParallelInOrder(
            1000, 4,
            [&](qsizetype i) {
                qsizetype seen = highest.load();
                while (i > seen && !highest.compare_exchange_weak(seen, i)) {
                }
            },
            [&](qsizetype i) {
                last = i;
                return i < 10;
            });
        QCOMPARE(last, qsizetype(10));
        // Nothing is started beyond the window of the chunk that stopped the work.
        QVERIFY2(highest.load() < 10 + 4 + 1, qPrintable(QString::number(highest.load())));
    }

    void failureReachesCaller_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("one thread") << 1;
        QTest::newRow("eight threads") << 8;
    }
    void failureReachesCaller()
    {
        QFETCH(int, workers);
        const ParallelScope threads(workers);
        qsizetype consumedUpTo = -1;
        bool thrown = false;
        try {
            runParallelInOrder(
                100, 8,
                [](qsizetype i) {
                    if (i == 37)
                        throw std::runtime_error("chunk 37");
                },
                [&](qsizetype i) {
                    consumedUpTo = i;
                    return true;
                });
        } catch (const std::runtime_error& e) {
            thrown = QByteArray(e.what()) == "chunk 37";
        }
        QVERIFY(thrown);
        QVERIFY(consumedUpTo < 37);
    }

    // The ring of buffers: a buffer is made again only once its chunk is written, so every
    // chunk is written as it was made, in order, however many threads make them.
    void chunksWrittenAsMade_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("one thread") << 1;
        QTest::newRow("three threads") << 3;
        QTest::newRow("sixteen threads") << 16;
    }
    void chunksWrittenAsMade()
    {
        QFETCH(int, workers);
        const ParallelScope threads(workers);
        constexpr qsizetype Count = 500;
        QByteArray written;
        QByteArray expected;
        for (qsizetype c = 0; c < Count; ++c)
            expected += QByteArray::number(c) + ';';
        writeChunksInOrder<QByteArray>(
            Count,
            [](QByteArray& buffer, qsizetype c) {
                buffer = QByteArray::number(c);
                // A slow chunk now and then lets others run ahead of it.
                if (c % 37 == 0)
                    QThread::usleep(200);
                buffer += ';';
            },
            [&](const QByteArray& buffer, qsizetype) {
                written += buffer;
                return true;
            });
        QCOMPARE(written, expected);
    }
};

QTEST_GUILESS_MAIN(TestParallelInOrder)
#include "tst_parallel_in_order.moc"
