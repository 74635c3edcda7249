// The rebuild that runs whenever the list is redrawn from the register: each record's
// institution is brought up to date with the name history, the key index is rebuilt, and
// documents that share type, series, number and institution are written to "Error.txt".
#pragma once

#include <QString>

namespace veritan {

class Classifiers;
class Operator;
class Progress;
struct RegisterState;

struct RedrawOutcome
{
    qsizetype records = 0;
    qsizetype schoolsUpdated = 0;
    qsizetype duplicateLines = 0;
};

// reportDir: the folder of "Error.txt" (the current working folder).
RedrawOutcome rebuildRegister(RegisterState& state, const Classifiers& classifiers,
                              Progress& progress, Operator& op, const QString& reportDir);

QString duplicateReportHeading(); // "Обнаружены записи о документах с одинаковой серией и номером."

} // namespace veritan
