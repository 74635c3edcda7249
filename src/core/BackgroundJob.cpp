#include "core/BackgroundJob.h"

namespace veritan {

struct BackgroundJob::Run
{
    std::atomic<bool> stopped{false};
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
    m_thread = std::thread([this, run, work = std::move(work)] {
        Outcome outcome = work(run->stopped);
        if (run->stopped)
            return;
        // Done here only while this run is still the one wanted; a run dropped meanwhile has
        // been joined by whoever dropped it.
        QMetaObject::invokeMethod(
            this,
            [this, run, outcome = std::move(outcome)] {
                if (run != m_run || run->stopped)
                    return;
                if (m_thread.joinable())
                    m_thread.join();
                m_run.reset();
                if (outcome)
                    outcome();
            },
            Qt::QueuedConnection);
    });
}

void BackgroundJob::stop()
{
    if (m_run)
        m_run->stopped = true;
    if (m_thread.joinable())
        m_thread.join();
    m_run.reset();
}

} // namespace veritan
