// The rebuild that runs whenever the list is redrawn from the register: each record's
// institution is brought up to date with the name history, the key index is rebuilt, and
// documents that share type, series, number and institution are written to "Error.txt".
#pragma once

#include <QString>

namespace veritan {

class Classifiers;
class Operator;
class Progress;
class RecordWalker;
struct RegisterState;

struct RedrawOutcome
{
    qsizetype records = 0;
    qsizetype schoolsUpdated = 0;
    qsizetype duplicateLines = 0;
    qsizetype cleaned = 0; // records changed by the clean-up
};

// CleanFirst: the error check's clean-up of every record runs in the same walk, just before the
// record is looked at, and "Перерисовка..." is shown when the walk is done.
enum class RedrawPass { Redraw, CleanFirst };
// Later: the key index is left out of date, to be counted when first used.
enum class KeyIndexPass { Build, Later };

// reportDir: the folder of "Error.txt" (the current working folder). The work is spread over
// the worker threads; the outcome is the same whatever their number. walker, when given, is
// handed every record as the rebuild leaves it.
RedrawOutcome rebuildRegister(RegisterState& state, const Classifiers& classifiers,
                              Progress& progress, Operator& op, const QString& reportDir,
                              RedrawPass pass = RedrawPass::Redraw,
                              KeyIndexPass keys = KeyIndexPass::Build,
                              RecordWalker* walker = nullptr);

QString duplicateReportHeading(); // "Обнаружены записи о документах с одинаковой серией и номером."

} // namespace veritan
