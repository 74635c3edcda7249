// Progress of a long operation on the scale 0 to 28. The window implementation moves the bar of
// the progress window and lets pending events run; the command-line one does nothing.
#pragma once

#include "core/Parallel.h"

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
    // Lets the events of a shown window run now, whenever they ran last: before a step that
    // holds the window's thread, so that the two do not add up. Nothing to do without one.
    virtual void letEventsRun() {}
};

class NullProgress final : public Progress
{
public:
    void show(const QString&) override {}
    void hide() override {}
    void setPosition(int) override {}
};

// Moves a bar through k × 28 ÷ n, telling the window only when the position changes, so a loop
// over a million records pays for at most 29 updates, and for one comparison per record while
// the position stays.
class ProgressSteps
{
public:
    ProgressSteps(Progress& progress, qsizetype total) : m_progress(progress), m_total(total) {}
    void at(qsizetype k)
    {
        if (k >= m_from && k < m_to)
            return;
        const int position = m_total > 0 ? int(k * ProgressMax / m_total) : 0;
        if (m_total > 0) {
            // The counts that give this position: [ceil(p × n ÷ 28), ceil((p + 1) × n ÷ 28)).
            m_from = (position * m_total + ProgressMax - 1) / ProgressMax;
            m_to = ((position + 1) * m_total + ProgressMax - 1) / ProgressMax;
        }
        if (position != m_last) {
            m_last = position;
            m_progress.setPosition(position);
        }
    }

private:
    Progress& m_progress;
    qsizetype m_total;
    int m_last = -1;
    qsizetype m_from = 0, m_to = 0; // the counts of position m_last
};

// Progress of work spread over threads in pieces: each piece adds what it has done to one atomic
// count when it ends, and the thread that owns the window moves the bar from that count, with
// what its own current piece has done so far where it works through pieces too, else while it
// waits for them (the window may only be touched from its thread). No thread writes the shared
// count more than once a piece.
class ParallelProgress
{
public:
    ParallelProgress(Progress& progress, qsizetype total)
        : m_steps(progress, total), m_owner(QThread::currentThread()),
          m_whileWaiting([this] { m_steps.at(m_done.load(std::memory_order_relaxed)); })
    {
    }

    // The share of one piece, made on the thread that works it.
    class Piece
    {
    public:
        explicit Piece(ParallelProgress& shared)
            : m_shared(shared), m_owner(QThread::currentThread() == shared.m_owner)
        {
        }
        // done items of this piece are done; on the owner's thread the bar shows them together
        // with those of every piece that has ended.
        void at(qsizetype done)
        {
            if (m_owner)
                m_shared.m_steps.at(m_shared.m_done.load(std::memory_order_relaxed) + done);
        }
        // The piece has ended, having done done items.
        void end(qsizetype done) { m_shared.m_done.fetch_add(done, std::memory_order_relaxed); }

    private:
        ParallelProgress& m_shared;
        bool m_owner;
    };

    // Called by the owner once every thread has finished: the bar shows all that was done.
    void finish() { m_steps.at(m_done.load()); }

private:
    ProgressSteps m_steps;
    QThread* m_owner;
    std::atomic<qsizetype> m_done{0};
    WhileWaiting m_whileWaiting;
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
