// The legacy import of the main window ("Импорт данных из tarvik"): one ".tarvik" file becomes
// the open, unchanged register; saving it later writes "<base>.diplom" beside it.
#pragma once

#include "merge/ImportOutcome.h"

#include <QString>

namespace veritan {

class Classifiers;
class Operator;
class Progress;
class RegisterView;
struct RegisterState;

ImportOutcome importLegacyFile(RegisterState& state, const Classifiers& classifiers, Operator& op,
                               Progress& progress, RegisterView& view);

// The command after its file dialog. "Error.txt" lies in the current working folder. The
// ".diplom" file the register is saved to is held from here on (an import into a register held
// elsewhere is refused); with journal, the imported records go to its recovery journal. report,
// when given, receives the duplicate report's bytes as written (empty when there was none).
ImportOutcome importTarvikFile(RegisterState& state, const Classifiers& classifiers, Operator& op,
                               Progress& progress, RegisterView& view, const QString& path,
                               bool journal = true, QByteArray* report = nullptr);

QString tarvikFilter(); // "Веритан|*.tarvik"

} // namespace veritan
