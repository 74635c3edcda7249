/*
 * Runs a command body inside a try block and turns whatever it throws into a false result and a
 * report with a readable reason. The steps before the report may fail themselves without stopping
 * it.
 */
#include "core/CommandGuard.h"

#include "core/Operator.h"
#include "core/Progress.h"

#include <exception>
#include <new>

namespace veritan {

CommandGuard::CommandGuard(Operator& op, Progress& progress, std::function<void()> afterFailure)
    : m_op(op), m_progress(progress), m_afterFailure(std::move(afterFailure))
{
}

bool CommandGuard::run(const QString& command, const std::function<void()>& body)
{
    // std::bad_alloc derives from std::exception, so its handler must stay first.
    try {
        body();
        return true;
    } catch (const std::bad_alloc&) {
        fail(command, QStringLiteral("недостаточно памяти"));
    } catch (const std::exception& e) {
        fail(command, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fail(command, QStringLiteral("неизвестная ошибка"));
    }
    return false;
}

void CommandGuard::fail(const QString& command, const QString& what)
{
    // Each step on its own: a window that cannot be brought in step must not hide the report.
    try {
        m_progress.hide();
    } catch (...) {
    }
    // The callback is optional, and calling an empty std::function would throw.
    if (m_afterFailure) {
        try {
            m_afterFailure();
        } catch (...) {
        }
    }
    m_op.reportError(command, what);
}

} // namespace veritan
