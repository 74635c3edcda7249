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
    if (!index || *index < 0 || *index >= m_state.DiplomList.size())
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
        fields.f.clear();
        fields.i.clear();
        fields.o.clear();
        fields.ser.clear();
        fields.num.clear();
        fields.regNum.clear();
        fields.pasp = paspNotGivenText();
        fields.school = m_state.CurrentSchoolId;
        if (!m_editor.show(fields, EditKey{}))
            return;

        const QByteArray line =
            recordLineFromEditor(fields, QByteArray::number(m_state.CurrentSchoolId));
        m_state.DiplomList.append(line);
        m_view.recordAppended(m_state.DiplomList.size() - 1);
        m_state.DocKeyList.add(DocKeyIndex::keyOfRecord(line));
        m_state.Modified = true;
        m_view.updateCommandState();
        // On disk before the editor opens again.
        if (m_state.Journal)
            journalFailed(m_state.Journal->recordAdded(line));
    }
}

void RecordCommands::editRecord()
{
    if (!m_state.isOpen())
        return;
    const auto index = focusedIndex();
    if (index) {
        const QByteArray old = m_state.DiplomList.at(*index);
        EditorFieldsRead read = editorFieldsFromRecord(old, *index, m_classifiers);
        if (!read.ok()) {
            // Nothing was shown, nothing changes.
            m_op.message(read.error);
            return;
        }
        const EditKey key{read.storedDocType, read.fields.ser, read.fields.num};
        if (m_editor.show(read.fields, key)) {
            const QByteArray line =
                recordLineFromEditor(read.fields, splitRecordViews(old)[School]);
            m_state.DiplomList[*index] = line;
            m_state.DocKeyList.remove(DocKeyIndex::keyOfRecord(old));
            m_state.DocKeyList.add(DocKeyIndex::keyOfRecord(line));
            m_view.recordChanged(*index);
            if (m_state.Journal)
                journalFailed(m_state.Journal->recordChanged(*index, line));
        }
    }
    // The register counts as changed once the editor was asked for, confirmed or not.
    m_state.Modified = true;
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
    const QByteArray line = m_state.DiplomList.takeAt(*index);
    m_view.recordRemoved(*index);
    m_state.DocKeyList.remove(DocKeyIndex::keyOfRecord(line));
    m_view.setRecordCountText(recordCountText(m_state.DiplomList.size()));
    m_state.Modified = true;
    m_view.updateCommandState();
    if (m_state.Journal)
        journalFailed(m_state.Journal->recordRemoved(*index));
}

void RecordCommands::journalFailed(const QString& error)
{
    if (!error.isEmpty())
        m_op.message(QStringLiteral("Изменение внесено, но не записано в журнал восстановления "
                                    "и будет потеряно при сбое до сохранения. ") +
                     error);
}

} // namespace veritan
