// Progress of a long operation on the scale 0 to 28. The window implementation moves the bar of
// the progress window and lets pending events run; the command-line one does nothing.
#pragma once

#include <QString>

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
