#include "core/BackgroundJob.h"

#include "core/FreeAside.h"
#include "core/OwnThreads.h"

#include <condition_variable>
#include <mutex>

namespace veritan {

struct BackgroundJob::Run
{
    std::atomic<bool> stopped{false};
    std::mutex mutex;
    std::condition_variable passed;
    bool handedBack = false; // the work has ended and its outcome, if wanted, is queued
};

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent) {}

BackgroundJob::~BackgroundJob()
{
    stop();
}

void BackgroundJob::start(Work work)
{
    stop();
    auto run = std::make_shared<Run>();
    m_run = run;
    m_thread = std::thread([this, run, work = std::move(work)]() mutable {
        const OwnThreadWork working;
        Outcome outcome = work(run->stopped);
        {
            // Queued only while this run is not stopped; stop() waits for this moment and no
            // longer, so the copies the work holds are freed here, not on the window's thread.
            std::lock_guard lock(run->mutex);
            if (!run->stopped)
                QMetaObject::invokeMethod(
                    this,
                    [this, run, outcome = std::move(outcome)] {
                        if (run != m_run || run->stopped)
                            return;
                        handOffThread();
                        m_run.reset();
                        if (outcome)
                            outcome();
                    },
                    Qt::QueuedConnection);
            run->handedBack = true;
        }
        run->passed.notify_all();
        outcome = nullptr;
        work = nullptr;
    });
}

void BackgroundJob::stop()
{
    if (m_run) {
        std::unique_lock lock(m_run->mutex);
        m_run->stopped = true;
        m_run->passed.wait(lock, [&] { return m_run->handedBack; });
    }
    handOffThread();
    m_run.reset();
}

void BackgroundJob::handOffThread()
{
    // The thread may still be freeing what its work held (the last copy of a million lines
    // whose register was closed meanwhile): it is joined on the freeing thread.
    if (m_thread.joinable()) {
        auto thread = std::make_shared<std::thread>(std::move(m_thread));
        releaseAside([thread] { thread->join(); });
    }
}

} // namespace veritan
