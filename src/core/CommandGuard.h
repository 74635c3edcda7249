// Runs one command of the main window so that nothing it throws escapes into the event loop: the
// failure is shown to the operator naming the command, the progress window is hidden and the
// window brings itself back in step with the register.
#pragma once

#include <QString>

#include <functional>

namespace veritan {

class Operator;
class Progress;

class CommandGuard
{
public:
    // afterFailure: what the window does to show the register as it now is (list and command
    // state); it runs before the error is reported.
    CommandGuard(Operator& op, Progress& progress, std::function<void()> afterFailure = {});

    // Runs body; false when it threw.
    bool run(const QString& command, const std::function<void()>& body);

private:
    void fail(const QString& command, const QString& what);

    Operator& m_op;
    Progress& m_progress;
    std::function<void()> m_afterFailure;
};

} // namespace veritan
