// The add, edit and delete commands of the main window: each changes the open register by one
// record at a time and keeps the register lines, the rows of the list and the document key
// index in step.
#pragma once

#include <QString>

#include <optional>

namespace veritan {

class Classifiers;
class Operator;
class RecordEditor;
class RegisterView;
struct RegisterState;

class RecordCommands
{
public:
    RecordCommands(RegisterState& state, const Classifiers& classifiers, Operator& op,
                   RegisterView& view, RecordEditor& editor);

    // Shows the editor again and again, appending each confirmed record, until the operator
    // cancels.
    void addRecord();
    // Edits the record of the focused row in place; its institution stays as stored.
    void editRecord();
    // Removes the record of the focused row after the operator confirms.
    void deleteRecord();

    static QString deleteQuestion();

private:
    // The focused row's record, when it names a line of the register.
    std::optional<qsizetype> focusedIndex() const;
    // Tells the operator when a change could not be made durable in the recovery journal.
    void journalFailed(const QString& error);

    RegisterState& m_state;
    const Classifiers& m_classifiers;
    Operator& m_op;
    RegisterView& m_view;
    RecordEditor& m_editor;
};

} // namespace veritan
