// Work a window starts on a thread of its own, so that it goes on answering while the work
// walks a large register: the findings of the check after a change, the choices of the filter
// after an open. The work takes copies of what it reads (a list of lines is shared, not
// copied); what it hands back is done on the thread of this object once the work has ended.
// A new start(), stop() or the end of this object drops the work running: what it hands back
// is then never done.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace veritan {

class BackgroundJob : public QObject
{
    Q_OBJECT

public:
    // Done on this object's thread once the work has ended.
    using Outcome = std::function<void()>;
    // Runs on the job's thread; looks at stopped now and then, and ends early when it is set.
    using Work = std::function<Outcome(const std::atomic<bool>& stopped)>;

    explicit BackgroundJob(QObject* parent = nullptr);
    ~BackgroundJob() override;

    void start(Work work);
    // Drops the work running, if any, once it has looked at its stopped flag and ended.
    void stop();
    bool isRunning() const { return bool(m_run); }

private:
    void handOffThread();

    struct Run;
    std::shared_ptr<Run> m_run;
    std::thread m_thread;
};

} // namespace veritan
