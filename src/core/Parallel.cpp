#include "core/Parallel.h"

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace veritan {
namespace {

std::atomic<int> g_scopeThreads{0};
std::atomic<qsizetype> g_scopePieceSize{0};

// Set and called on one thread only, which every other thread sees as not its own.
std::atomic<std::thread::id> g_betweenPiecesOwner{};
std::function<void()> g_betweenPieces;

int workersFromEnvironment()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VERITAN_THREADS", &ok);
    return ok && n >= 1 ? n : qMax(1, QThread::idealThreadCount());
}

// Shared by the caller and the pool's tasks; a task that starts after all the work is taken
// finds nothing to do and ends, so the state lives as long as the last task that holds it.
struct ParallelRun
{
    std::function<void(qsizetype)> task;
    qsizetype count = 0;
    std::atomic<qsizetype> next{0};
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    std::exception_ptr failure;

    void work(bool caller)
    {
        {
            std::lock_guard lock(mutex);
            ++running;
        }
        for (qsizetype i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                task(i);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                next.store(count); // the rest is not started
            }
            if (caller)
                betweenPieces();
        }
        std::lock_guard lock(mutex);
        if (--running == 0)
            idle.notify_all();
    }
};

} // namespace

int workerCount()
{
    const int n = g_scopeThreads.load(std::memory_order_relaxed);
    return n >= 1 ? n : workersFromEnvironment();
}

ParallelScope::ParallelScope(int threads, qsizetype pieceSize)
    : m_threadsBefore(g_scopeThreads.exchange(qMax(0, threads))),
      m_pieceSizeBefore(pieceSize > 0 ? g_scopePieceSize.exchange(pieceSize)
                                      : g_scopePieceSize.load())
{
}

ParallelScope::~ParallelScope()
{
    g_scopeThreads.store(m_threadsBefore);
    g_scopePieceSize.store(m_pieceSizeBefore);
}

qsizetype ParallelScope::pieceSize()
{
    return g_scopePieceSize.load(std::memory_order_relaxed);
}

void setBetweenPieces(std::function<void()> work)
{
    g_betweenPiecesOwner = std::thread::id();
    g_betweenPieces = std::move(work);
    if (g_betweenPieces)
        g_betweenPiecesOwner = std::this_thread::get_id();
}

void betweenPieces()
{
    if (g_betweenPiecesOwner.load(std::memory_order_relaxed) == std::this_thread::get_id())
        g_betweenPieces();
}

void runLettingEventsRun(const std::function<void()>& work)
{
    if (g_betweenPiecesOwner.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::exception_ptr failure;
    // A thread of its own, not one of the pool: the step waits for no parallel work to end.
    std::thread aside([&] {
        std::exception_ptr caught;
        try {
            work();
        } catch (...) {
            caught = std::current_exception();
        }
        std::lock_guard lock(mutex);
        failure = caught;
        finished = true;
        ended.notify_all();
    });
    std::unique_lock lock(mutex);
    while (!finished) {
        ended.wait_for(lock, std::chrono::milliseconds(10));
        if (finished)
            break;
        lock.unlock();
        betweenPieces();
        lock.lock();
    }
    lock.unlock();
    aside.join();
    if (failure)
        std::rethrow_exception(failure);
}

QThreadPool& workerPool()
{
    static QThreadPool pool;
    return pool;
}

void runParallel(qsizetype count, const std::function<void(qsizetype)>& task)
{
    if (count <= 0)
        return;
    const qsizetype helpers = qMin<qsizetype>(workerCount(), count) - 1;
    if (helpers <= 0) {
        for (qsizetype i = 0; i < count; ++i) {
            task(i);
            betweenPieces();
        }
        return;
    }
    auto run = std::make_shared<ParallelRun>();
    run->task = task;
    run->count = count;
    QThreadPool* pool = &workerPool();
    if (pool->maxThreadCount() < helpers)
        pool->setMaxThreadCount(int(helpers));
    for (qsizetype h = 0; h < helpers; ++h)
        pool->start([run] { run->work(false); });
    run->work(true);
    std::unique_lock lock(run->mutex);
    run->idle.wait(lock, [&] { return run->running == 0; });
    if (run->failure)
        std::rethrow_exception(run->failure);
}

QList<QByteArrayView> cutAtLineEnds(QByteArrayView data, int parts)
{
    QList<QByteArrayView> pieces;
    const qsizetype size = data.size();
    parts = qMax(1, parts);
    qsizetype begin = 0;
    for (int p = 1; p < parts && begin < size; ++p) {
        qsizetype at = qMax(begin, size * p / parts);
        // The piece ends after the next LF, or after a CR that no LF follows.
        while (at < size && data[at] != '\n' && data[at] != '\r')
            ++at;
        if (at >= size)
            break;
        if (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n')
            ++at;
        const qsizetype end = at + 1;
        pieces.append(data.sliced(begin, end - begin));
        begin = end;
    }
    if (begin < size || pieces.isEmpty())
        pieces.append(data.sliced(begin));
    return pieces;
}

} // namespace veritan
