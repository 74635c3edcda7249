/*
 * Derives the register's phase; without a file name it is Closed whatever the row count.
 */
#include "app/CommandState.h"

namespace veritan {

RegisterPhase registerPhase(const QString& currentFileName, qsizetype rowCount)
{
    if (currentFileName.isEmpty())
        return RegisterPhase::Closed;
    return rowCount > 0 ? RegisterPhase::Filled : RegisterPhase::Empty;
}

} // namespace veritan
