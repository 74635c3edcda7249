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

thread_local WhileWaiting* t_whileWaiting = nullptr;

// How long the thread of a window waits for work beside it between two looks at its events.
constexpr auto WaitingLook = std::chrono::milliseconds(10);

bool ownsBetweenPieces()
{
    return g_betweenPiecesOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

// Waits on signal, with lock held, until done(), doing the thread's WhileWaiting and
// between-pieces work every WaitingLook meanwhile, with the lock released.
template <typename Done>
void waitLettingEventsRun(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
                          Done&& done)
{
    while (!done()) {
        signal.wait_for(lock, WaitingLook);
        if (done())
            break;
        lock.unlock();
        WhileWaiting::doWork();
        betweenPieces();
        lock.lock();
    }
}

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

    // Every piece taken and none still running (under mutex). A task that starts later finds
    // nothing left.
    bool ended() const { return next.load() >= count && running == 0; }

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
    if (ownsBetweenPieces())
        g_betweenPieces();
}

WhileWaiting::WhileWaiting(std::function<void()> work)
    : m_work(std::move(work)), m_outer(t_whileWaiting)
{
    t_whileWaiting = this;
}

WhileWaiting::~WhileWaiting()
{
    t_whileWaiting = m_outer;
}

void WhileWaiting::doWork()
{
    if (t_whileWaiting && t_whileWaiting->m_work)
        t_whileWaiting->m_work();
}

void runLettingEventsRun(const std::function<void()>& work)
{
    if (!ownsBetweenPieces()) {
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
    waitLettingEventsRun(lock, ended, [&] { return finished; });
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
    const qsizetype threads = qMin<qsizetype>(workerCount(), count);
    if (threads <= 1) {
        for (qsizetype i = 0; i < count; ++i) {
            task(i);
            betweenPieces();
        }
        return;
    }
    // A window's thread keeps answering its window: a piece on it would hold the window for as
    // long as the piece takes, which on a loaded machine, or one whose memory comes slowly to
    // all threads at once, is far longer than its share of the work.
    const bool callerWaits = ownsBetweenPieces();
    const qsizetype helpers = callerWaits ? threads : threads - 1;
    auto run = std::make_shared<ParallelRun>();
    run->task = task;
    run->count = count;
    QThreadPool* pool = &workerPool();
    if (pool->maxThreadCount() < helpers)
        pool->setMaxThreadCount(int(helpers));
    for (qsizetype h = 0; h < helpers; ++h)
        pool->start([run] { run->work(false); });
    std::unique_lock lock(run->mutex);
    if (callerWaits) {
        waitLettingEventsRun(lock, run->idle, [&] { return run->ended(); });
    } else {
        lock.unlock();
        run->work(true);
        lock.lock();
        run->idle.wait(lock, [&] { return run->ended(); });
    }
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
