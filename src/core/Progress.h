// Progress of a long operation on the scale 0 to 28. The window implementation moves the bar of
// the progress window and lets pending events run; the command-line one does nothing.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>

namespace veritan {

inline constexpr int ProgressMax = 28;

class Progress
{
public:
    virtual ~Progress() = default;
    // Shows the window with text (or changes the text of the shown window); bar back at 0.
    virtual void show(const QString& text) = 0;
    virtual void hide() = 0;
    virtual void setPosition(int position) = 0;
};

class NullProgress final : public Progress
{
public:
    void show(const QString&) override {}
    void hide() override {}
    void setPosition(int) override {}
};

// Moves a bar through k × 28 ÷ n, telling the window only when the position changes, so a loop
// over a million records pays for at most 29 updates.
class ProgressSteps
{
public:
    ProgressSteps(Progress& progress, qsizetype total) : m_progress(progress), m_total(total) {}
    void at(qsizetype k)
    {
        const int position = m_total > 0 ? int(k * ProgressMax / m_total) : 0;
        if (position != m_last) {
            m_last = position;
            m_progress.setPosition(position);
        }
    }

private:
    Progress& m_progress;
    qsizetype m_total;
    int m_last = -1;
};

// Progress of work spread over threads: every thread adds what it has done to one atomic count,
// and the thread that owns the window moves the bar from that count whenever it adds its own
// share (the window may only be touched from its thread, which also works through pieces).
class ParallelProgress
{
public:
    ParallelProgress(Progress& progress, qsizetype total)
        : m_steps(progress, total), m_owner(QThread::currentThread())
    {
    }
    void add(qsizetype done)
    {
        const qsizetype now = m_done.fetch_add(done, std::memory_order_relaxed) + done;
        if (QThread::currentThread() == m_owner)
            m_steps.at(now);
    }
    // Called by the owner once every thread has finished: the bar shows all that was done.
    void finish() { m_steps.at(m_done.load()); }

private:
    ProgressSteps m_steps;
    QThread* m_owner;
    std::atomic<qsizetype> m_done{0};
};

// Hides the progress window whenever the scope is left, also when a command fails part-way.
class ProgressGuard
{
public:
    explicit ProgressGuard(Progress& progress) : m_progress(progress) {}
    ~ProgressGuard() { m_progress.hide(); }
    ProgressGuard(const ProgressGuard&) = delete;
    ProgressGuard& operator=(const ProgressGuard&) = delete;

private:
    Progress& m_progress;
};

} // namespace veritan
