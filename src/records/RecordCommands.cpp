#include "records/RecordCommands.h"

#include "core/Operator.h"
#include "core/RegisterView.h"
#include "records/EditorRecordLine.h"
#include "records/RecordEditor.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"

namespace veritan {

RecordCommands::RecordCommands(RegisterState& state, const Classifiers& classifiers, Operator& op,
                               RegisterView& view, RecordEditor& editor)
    : m_state(state), m_classifiers(classifiers), m_op(op), m_view(view), m_editor(editor)
{
}

QString RecordCommands::deleteQuestion()
{
    return QStringLiteral("Удаленная запись восстановлению не подлежит!\n\rВы действительно "
                          "хотите удалить текущую запись?");
}

std::optional<qsizetype> RecordCommands::focusedIndex() const
{
    const auto index = m_view.focusedRecord();
    if (!index || *index < 0 || *index >= m_state.records.size())
        return std::nullopt;
    return index;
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

        const QByteArray line =
            recordLineFromEditor(fields, QByteArray::number(m_state.currentSchoolId));
        m_state.records.append(line);
        m_view.recordAppended(m_state.records.size() - 1);
        m_state.keyIndex.add(DocKeyIndex::keyOfRecord(line));
        m_state.modified = true;
        m_view.updateCommandState();
        // On disk before the editor opens again.
        if (m_state.journal)
            journalFailed(m_state.journal->recordAdded(line));
    }
}

void RecordCommands::editRecord()
{
    if (!m_state.isOpen())
        return;
    const auto index = focusedIndex();
    if (index) {
        const QByteArray old = m_state.records.at(*index);
        // Named as the status bar names the focused record.
        const qsizetype number = m_view.focusedRowNumber().value_or(*index + 1);
        EditorFieldsRead read = editorFieldsFromRecord(old, number, m_classifiers);
        if (!read.ok()) {
            // Nothing was shown, nothing changes.
            m_op.message(read.error);
            return;
        }
        const EditKey key{read.storedDocType, read.fields.series, read.fields.number};
        if (m_editor.show(read.fields, key)) {
            const QByteArray line =
                recordLineFromEditor(read.fields, splitRecordViews(old)[School]);
            m_state.records[*index] = line;
            m_state.keyIndex.remove(DocKeyIndex::keyOfRecord(old));
            m_state.keyIndex.add(DocKeyIndex::keyOfRecord(line));
            m_view.recordChanged(*index);
            if (m_state.journal)
                journalFailed(m_state.journal->recordChanged(*index, line));
        }
    }
    // The register counts as changed once the editor was asked for, confirmed or not.
    m_state.modified = true;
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
    const QByteArray line = m_state.records.takeAt(*index);
    m_view.recordRemoved(*index);
    m_state.keyIndex.remove(DocKeyIndex::keyOfRecord(line));
    m_view.setRecordCountText(recordCountText(m_state.records.size()));
    m_state.modified = true;
    m_view.updateCommandState();
    if (m_state.journal)
        journalFailed(m_state.journal->recordRemoved(*index));
}

void RecordCommands::journalFailed(const QString& error)
{
    if (!error.isEmpty())
        m_op.message(QStringLiteral("Изменение внесено, но не записано в журнал восстановления "
                                    "и будет потеряно при сбое до сохранения. ") +
                     error);
}

} // namespace veritan
