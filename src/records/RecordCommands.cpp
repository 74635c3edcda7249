/*
 * Applies the record commands to the open register and takes them back or repeats them. The work
 * rests on four primitives that insert, take out, replace or swap lines; each first changes the
 * line list, then brings the view and key index into line, and reports to the journal if there is
 * one. The commands ask the editor or the operator, call a primitive and record a history entry.
 * Undo and redo check that an entry still fits, step the history, and run the opposite or the same
 * primitive on it. An entry holds only what the register itself does not, so primitives hand back
 * the lines they displace.
 */
#include "records/RecordCommands.h"

#include "core/Operator.h"
#include "core/RegisterView.h"
#include "records/EditorRecordLine.h"
#include "records/RecordEditor.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"

namespace veritan {

// Only references are kept, so all five objects must outlive this one.
RecordCommands::RecordCommands(RegisterState& state, const Classifiers& classifiers, Operator& op,
                               RegisterView& view, RecordEditor& editor)
    : m_state(state), m_classifiers(classifiers), m_op(op), m_view(view), m_editor(editor)
{
}

QString RecordCommands::deleteQuestion()
{
    return QStringLiteral("Удалить текущую запись?\n\rУдаление можно отменить командой "
                          "\"Отменить\" меню \"Правка\".");
}

// The view's number is checked against the current list, so a caller that gets a value may index
// the records with it straight away.
std::optional<qsizetype> RecordCommands::focusedIndex() const
{
    const auto index = m_view.focusedRecord();
    if (!index || *index < 0 || *index >= m_state.records.size())
        return std::nullopt;
    return index;
}

// Accepts an index from 0 up to and including the record count. Neither the history nor the record
// count text is touched here; callers see to those.
void RecordCommands::insertRecord(qsizetype index, const QByteArray& line)
{
    // Must be worked out before the insert, which makes the list longer: with 3 records, index 3
    // appends and index 2 inserts.
    const bool appended = index == m_state.records.size();
    m_state.records.insert(index, line);
    if (appended)
        m_view.recordAppended(index);
    else
        m_view.recordInserted(index);
    m_state.keyIndex.add(DocKeyIndex::keyOfRecord(line));
    if (m_state.journal)
        journalFailed(appended ? m_state.journal->recordAdded(line)
                               : m_state.journal->recordInserted(index, line));
}

// The index must name an existing record. The removed line is returned because the history needs
// it to put the record back.
QByteArray RecordCommands::takeRecord(qsizetype index)
{
    QByteArray line = m_state.records.takeAt(index);
    m_view.recordRemoved(index);
    m_state.keyIndex.remove(DocKeyIndex::keyOfRecord(line));
    m_view.setRecordCountText(recordCountText(m_state.records.size()));
    if (m_state.journal)
        journalFailed(m_state.journal->recordRemoved(index));
    return line;
}

// Returns the line that was replaced, which lets undo and redo use the same call in both
// directions.
QByteArray RecordCommands::replaceRecord(qsizetype index, const QByteArray& line)
{
    QByteArray old = std::exchange(m_state.records[index], line);
    // The old key can only be computed from the old line, which is why that line is held on to
    // during the exchange.
    m_state.keyIndex.remove(DocKeyIndex::keyOfRecord(old));
    m_state.keyIndex.add(DocKeyIndex::keyOfRecord(line));
    m_view.recordChanged(index);
    if (m_state.journal)
        journalFailed(m_state.journal->recordChanged(index, line));
    return old;
}

// Exchanging the two lists is its own inverse: after each call the change holds the list that is
// not in the register, ready for the next undo or redo.
void RecordCommands::swapRecords(RegisterChange& change)
{
    std::swap(m_state.records, change.records);
    // Counted again from the lines when next used, as after the import itself.
    m_state.keyIndex.invalidate();
    m_view.registerRedrawn();
    m_view.setRecordCountText(m_state.records.isEmpty() ? QString()
                                                        : recordCountText(m_state.records.size()));
    if (m_state.journal)
        journalFailed(m_state.journal->registerReplaced(m_state.records));
}

void RecordCommands::addRecord()
{
    if (!m_state.isOpen())
        return;
    for (;;) {
        // Type, level, years, date and speciality carry over from the previous entry.
        EditorFields fields = m_editor.currentFields();
        fields.surname.clear();
        fields.firstName.clear();
        fields.patronymic.clear();
        fields.series.clear();
        fields.number.clear();
        fields.regNum.clear();
        fields.personalNumber = personalNumberNotGivenText();
        fields.school = m_state.currentSchoolId;
        if (!m_editor.show(fields, EditKey{}))
            return;

        // A new record takes the current institution's id, whereas an edited one keeps the id in
        // its stored line.
        const QByteArray line =
            recordLineFromEditor(fields, QByteArray::number(m_state.currentSchoolId));
        const qsizetype index = m_state.records.size();
        // On disk before the editor opens again.
        insertRecord(index, line);
        // The entry carries no line, since the register holds it; undo fills it in when it takes
        // the record out.
        m_state.history.record({RegisterChange::Kind::Added, index, {}, {}});
        m_state.modified = true;
        m_view.updateCommandState();
    }
}

void RecordCommands::editRecord()
{
    if (!m_state.isOpen())
        return;
    if (const auto index = focusedIndex()) {
        editRecordAt(*index);
        return;
    }
    // The register counts as changed once the editor was asked for, confirmed or not.
    m_state.modified = true;
}

void RecordCommands::editRecordAt(qsizetype index)
{
    if (!m_state.isOpen() || index < 0 || index >= m_state.records.size())
        return;
    const QByteArray old = m_state.records.at(index);
    // Named as the status bar names the focused record.
    const qsizetype number = focusedIndex() == index
                                 ? m_view.focusedRowNumber().value_or(index + 1)
                                 : index + 1;
    EditorFieldsRead read = editorFieldsFromRecord(old, number, m_classifiers);
    if (!read.ok()) {
        // Nothing was shown, nothing changes.
        m_op.message(read.error);
        return;
    }
    // Built before the editor is shown, because show overwrites the fields. It preserves the
    // stored type, series and number, by which confirmRecordFields recognises an unchanged
    // document and skips the duplicate search.
    const EditKey key{read.storedDocType, read.fields.series, read.fields.number};
    if (m_editor.show(read.fields, key)) {
        const QByteArray line = recordLineFromEditor(read.fields, splitRecordViews(old)[School]);
        replaceRecord(index, line);
        m_state.history.record({RegisterChange::Kind::Changed, index, old, {}});
    }
    m_state.modified = true;
    m_view.updateCommandState();
}

void RecordCommands::deleteRecord()
{
    if (!m_state.isOpen())
        return;
    const auto index = focusedIndex();
    if (!index)
        return;
    if (!m_op.confirm(deleteQuestion()))
        return;
    QByteArray line = takeRecord(*index);
    m_state.history.record({RegisterChange::Kind::Removed, *index, std::move(line), {}});
    m_state.modified = true;
    m_view.updateCommandState();
}

// Pass made as true before an undo, false before a redo. Only positions are compared, not
// contents. With 10 records, an addition can be undone at index 9 and redone at 10; a removal can
// be undone at 0 to 10 but redone only below 10.
bool RecordCommands::fits(const RegisterChange& change, bool made) const
{
    const qsizetype n = m_state.records.size();
    switch (change.kind) {
    case RegisterChange::Kind::Added:
        // Made: the added record is the last one; taken back: it goes on the end again.
        return made ? change.index == n - 1 : change.index == n;
    case RegisterChange::Kind::Removed:
        return made ? change.index <= n : change.index < n;
    case RegisterChange::Kind::Changed:
        return change.index < n;
    // An import swaps the whole list, so there is no position to check.
    case RegisterChange::Kind::Imported:
        return true;
    }
    return false;
}

// Call after the history has stepped and the register has changed, as both are read here. Undoing
// an addition at index 9 leaves 9 records, so nothing is returned; undoing a removal there returns
// 9.
std::optional<qsizetype> RecordCommands::stepped(const RegisterChange& change)
{
    m_state.modified = !m_state.history.atSaved();
    m_view.updateCommandState();
    if (change.kind == RegisterChange::Kind::Imported || change.index >= m_state.records.size())
        return std::nullopt;
    return change.index;
}

std::optional<qsizetype> RecordCommands::undo()
{
    // Only looks at the entry, so a change that does not fit is refused before the history or the
    // register moves.
    const RegisterChange* next = m_state.history.toUndo();
    if (!m_state.isOpen() || !next)
        return std::nullopt;
    if (!fits(*next, true)) {
        // Something changed the register outside the history: taking a change back by its
        // record number could hit another record.
        m_state.history.clear();
        m_view.updateCommandState();
        m_op.message(QStringLiteral("Изменение не отменено: записи реестра изменены иначе, чем "
                                    "записано в истории изменений. История изменений очищена."));
        return std::nullopt;
    }
    // A reference to the entry inside the history: what is written to its line below is what a
    // later redo works from.
    RegisterChange& change = m_state.history.stepBack();
    switch (change.kind) {
    case RegisterChange::Kind::Added:
        change.line = takeRecord(change.index);
        break;
    case RegisterChange::Kind::Changed:
        // The entry always holds the version not in the register. After an edit from A to B it
        // holds A; undo restores A and stores B, and redo reverses that.
        change.line = replaceRecord(change.index, change.line);
        break;
    case RegisterChange::Kind::Removed:
        insertRecord(change.index, change.line);
        change.line = {};
        // The delete counted the records anew; so does its undo.
        m_view.setRecordCountText(recordCountText(m_state.records.size()));
        break;
    case RegisterChange::Kind::Imported:
        swapRecords(change);
        break;
    }
    return stepped(change);
}

std::optional<qsizetype> RecordCommands::redo()
{
    const RegisterChange* next = m_state.history.toRedo();
    if (!m_state.isOpen() || !next)
        return std::nullopt;
    if (!fits(*next, false)) {
        // The whole history goes, not just this entry, because the other entries rely on record
        // positions too.
        m_state.history.clear();
        m_view.updateCommandState();
        m_op.message(QStringLiteral("Изменение не повторено: записи реестра изменены иначе, чем "
                                    "записано в истории изменений. История изменений очищена."));
        return std::nullopt;
    }
    RegisterChange& change = m_state.history.stepForward();
    switch (change.kind) {
    case RegisterChange::Kind::Added:
        // The fit check has made sure the index equals the record count, so this takes the append
        // path.
        insertRecord(change.index, change.line);
        change.line = {};
        break;
    case RegisterChange::Kind::Changed:
        change.line = replaceRecord(change.index, change.line);
        break;
    case RegisterChange::Kind::Removed:
        change.line = takeRecord(change.index);
        break;
    case RegisterChange::Kind::Imported:
        swapRecords(change);
        break;
    }
    return stepped(change);
}

QString RecordCommands::undoText(const ChangeHistory& history)
{
    const RegisterChange* next = history.toUndo();
    return next ? QStringLiteral("Отменить ") + ChangeHistory::describe(*next)
                : QStringLiteral("Отменить");
}

QString RecordCommands::redoText(const ChangeHistory& history)
{
    const RegisterChange* next = history.toRedo();
    return next ? QStringLiteral("Повторить ") + ChangeHistory::describe(*next)
                : QStringLiteral("Повторить");
}

// An empty error means success. On failure the change stays in the register and the command
// carries on; nothing is rolled back.
void RecordCommands::journalFailed(const QString& error)
{
    if (!error.isEmpty())
        m_op.message(QStringLiteral("Изменение внесено, но не записано в журнал восстановления "
                                    "и будет потеряно при сбое до сохранения. ") +
                     error);
}

} // namespace veritan
