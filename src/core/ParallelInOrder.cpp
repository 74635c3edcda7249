#include "core/ParallelInOrder.h"

#include "core/Parallel.h"

#include <QThreadPool>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace veritan {
namespace {

// Shared by the caller and the pool's tasks, so that it outlives a task that starts late.
// Two signals rather than one: a chunk made wakes only the caller, and only when it is the one
// the caller waits for; a chunk written wakes one task, as it lets one more chunk start. Waking
// every thread at every change made the export on fifteen cores spend more time in wake-ups
// than in writing (on a virtual machine each wake-up of another core is an interrupt).
struct OrderedRun
{
    std::function<void(qsizetype)> produce;
    qsizetype count = 0;
    qsizetype ahead = 1;
    std::mutex mutex;
    std::condition_variable chunkMade; // the caller waits here
    std::condition_variable slotFree;  // the tasks wait here
    qsizetype nextToStart = 0;
    qsizetype consumed = 0; // chunks below this one are consumed
    std::vector<char> ready;
    int running = 0; // chunks being produced
    bool stopped = false;
    std::exception_ptr failure;

    bool startable() const
    {
        return !stopped && nextToStart < count && nextToStart < consumed + ahead;
    }

    void stop()
    {
        stopped = true;
        slotFree.notify_all();
        chunkMade.notify_all();
    }

    // Produces chunk i with the lock released; the lock is held on entry and on return.
    void produceUnlocked(std::unique_lock<std::mutex>& lock, qsizetype i)
    {
        ++running;
        lock.unlock();
        std::exception_ptr thrown;
        try {
            produce(i);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        --running;
        ready[size_t(i)] = 1;
        if (thrown && !failure) {
            failure = thrown;
            stop();
        } else if (stopped ? running == 0 : i == consumed) {
            // The caller waits for chunk consumed, or, once stopped, for the last one running.
            chunkMade.notify_one();
        }
    }

    // A pool task: produces chunks while there are any, waiting while the window is full.
    void work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            slotFree.wait(lock, [&] { return startable() || stopped || nextToStart >= count; });
            if (!startable())
                return;
            produceUnlocked(lock, nextToStart++);
        }
    }
};

} // namespace

qsizetype chunksAhead()
{
    return 2 * qsizetype(workerCount());
}

void runParallelInOrder(qsizetype count, qsizetype ahead,
                        const std::function<void(qsizetype)>& produce,
                        const std::function<bool(qsizetype)>& consume)
{
    if (count <= 0)
        return;
    const qsizetype helpers = qMin<qsizetype>(workerCount(), count);
    if (helpers <= 1) {
        for (qsizetype i = 0; i < count; ++i) {
            produce(i);
            if (!consume(i))
                return;
            betweenPieces();
        }
        return;
    }
    auto run = std::make_shared<OrderedRun>();
    run->produce = produce;
    run->count = count;
    run->ahead = qMax<qsizetype>(1, ahead);
    run->ready.assign(size_t(count), 0);
    QThreadPool* pool = &workerPool();
    if (pool->maxThreadCount() < helpers)
        pool->setMaxThreadCount(int(helpers));
    for (qsizetype h = 0; h < helpers; ++h)
        pool->start([run] { run->work(); });

    std::unique_lock lock(run->mutex);
    for (qsizetype i = 0; i < count && !run->stopped; ++i) {
        while (!run->ready[size_t(i)] && !run->stopped) {
            if (run->nextToStart == i)
                run->produceUnlocked(lock, run->nextToStart++);
            else
                run->chunkMade.wait(lock);
        }
        if (run->stopped)
            break;
        lock.unlock();
        const bool goOn = consume(i);
        if (goOn)
            betweenPieces();
        lock.lock();
        run->consumed = i + 1;
        if (!goOn)
            run->stop();
        else if (run->startable())
            run->slotFree.notify_one();
    }
    // Tasks still waiting for a slot end; those producing a chunk are waited for.
    run->stop();
    run->chunkMade.wait(lock, [&] { return run->running == 0; });
    if (run->failure)
        std::rethrow_exception(run->failure);
}

} // namespace veritan
