// "Импорт из таблицы..." of the main window: the table chosen, read and shown in its dialog;
// once the operator confirms, its accepted rows are added to the open register as one change.
#pragma once

#include <QWidget>

namespace veritan {

class Classifiers;
class Operator;
class Progress;
class RegisterView;
class SettingsLocation;
struct RegisterState;

// The number of records added.
qsizetype importTableRows(RegisterState& state, const Classifiers& classifiers,
                          const SettingsLocation& location, Operator& op, Progress& progress,
                          RegisterView& view, QWidget* parent);
// The same after the file dialog.
qsizetype importTableFile(RegisterState& state, const Classifiers& classifiers,
                          const SettingsLocation& location, Operator& op, Progress& progress,
                          RegisterView& view, const QString& path, QWidget* parent);

} // namespace veritan
