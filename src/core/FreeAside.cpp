/*
 * Hands release functions through a locked queue to one thread, which is started by the first
 * request and runs them in order of arrival. At program exit the static object's destructor wakes
 * that thread and waits until the queue is drained.
 */
#include "core/FreeAside.h"

#include "core/OwnThreads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace veritan {
namespace {

class FreeingThread
{
public:
    ~FreeingThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void add(std::function<void()> release)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(release));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // Ending counts only once the queue is empty, so work already queued is still done.
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_ending; });
            if (m_queue.empty())
                return;
            const OwnThreadWork working; // from the queue's node to the last byte freed
            std::function<void()> release = std::move(m_queue.front());
            m_queue.pop_front();
            // Unlocked while freeing, so that add() need not wait for a long release. Clearing the
            // function below destroys its captures before the lock is taken again.
            lock.unlock();
            release();
            release = nullptr;
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_ending = false;
    std::thread m_thread;
};

FreeingThread& freeingThread()
{
    static FreeingThread thread;
    return thread;
}

} // namespace

void releaseAside(std::function<void()> release)
{
    freeingThread().add(std::move(release));
}

} // namespace veritan
