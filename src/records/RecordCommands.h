// The add, edit and delete commands of the main window, and the undo and redo of the changes
// they and an import make: each changes the open register by one record at a time (an import
// and its undo by all of them) and keeps the register lines, the rows of the list, the document
// key index and the recovery journal in step. The changes go to the register's ChangeHistory;
// undo and redo are changes like any other, so the journal holds the state they leave.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace veritan {

class ChangeHistory;
class Classifiers;
class Operator;
class RecordEditor;
class RegisterView;
struct RegisterChange;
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
    // The same for the record at index (a record the list may not show).
    void editRecordAt(qsizetype index);
    // Removes the record of the focused row after the operator confirms.
    void deleteRecord();

    // Takes back the last change made, or makes again the last one taken back. Return the
    // record the change was made to, when it is still in the register.
    std::optional<qsizetype> undo();
    std::optional<qsizetype> redo();
    // "Отменить удаление записи № 12", or "Отменить" when there is nothing to take back;
    // "Повторить ..." the same.
    static QString undoText(const ChangeHistory& history);
    static QString redoText(const ChangeHistory& history);

    static QString deleteQuestion();

private:
    // The focused row's record, when it names a line of the register.
    std::optional<qsizetype> focusedIndex() const;
    // The single changes every command and every undo is made of.
    void insertRecord(qsizetype index, const QByteArray& line);
    QByteArray takeRecord(qsizetype index);
    QByteArray replaceRecord(qsizetype index, const QByteArray& line);
    void swapRecords(RegisterChange& change);
    // Whether the change still fits the register: what it names is there.
    bool fits(const RegisterChange& change, bool made) const;
    std::optional<qsizetype> stepped(const RegisterChange& change);
    // Tells the operator when a change could not be made durable in the recovery journal.
    void journalFailed(const QString& error);

    RegisterState& m_state;
    const Classifiers& m_classifiers;
    Operator& m_op;
    RegisterView& m_view;
    RecordEditor& m_editor;
};

} // namespace veritan
