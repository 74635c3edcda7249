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
struct OrderedRun
{
    std::function<void(qsizetype)> produce;
    qsizetype count = 0;
    qsizetype ahead = 1;
    std::mutex mutex;
    std::condition_variable changed;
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
            stopped = true;
        }
        changed.notify_all();
    }

    // A pool task: produces chunks while there are any, waiting while the window is full.
    void work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return startable() || stopped || nextToStart >= count; });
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
                run->changed.wait(lock);
        }
        if (run->stopped)
            break;
        lock.unlock();
        const bool goOn = consume(i);
        lock.lock();
        run->consumed = i + 1;
        if (!goOn)
            run->stopped = true;
        run->changed.notify_all();
    }
    run->stopped = true;
    run->changed.notify_all();
    run->changed.wait(lock, [&] { return run->running == 0; });
    if (run->failure)
        std::rethrow_exception(run->failure);
}

} // namespace veritan
