// A record editor for tests of the record commands. Each showing takes answers from a queue:
// an answer changes the shown fields and confirms them, and the confirmation rules of the real
// dialog decide; a refused answer's message is recorded and the next answer is taken, as an
// operator would correct the fields. An empty queue or a cancel answer cancels.
#pragma once

#include "records/RecordConfirmation.h"
#include "records/RecordEditor.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace veritan {
class Classifiers;
struct RegisterState;
} // namespace veritan

namespace veritan::test {

class ScriptedRecordEditor final : public RecordEditor
{
public:
    using Answer = std::optional<std::function<void(EditorFields&)>>; // nullopt: Cancel

    ScriptedRecordEditor(RegisterState& state, const Classifiers& classifiers)
        : m_state(state), m_classifiers(classifiers)
    {
    }

    EditorFields currentFields() const override { return fields; }
    bool show(EditorFields& shownFields, const EditKey& key) override
    {
        fields = shownFields;
        shown.append(shownFields);
        keys.append(key);
        while (!answers.isEmpty()) {
            const Answer answer = answers.takeFirst();
            if (!answer)
                return false;
            (*answer)(fields);
            const RecordVerdict verdict = confirmRecordFields(fields, key, m_state, m_classifiers);
            if (verdict.accepted) {
                shownFields = fields;
                return true;
            }
            messages.append(verdict.message);
        }
        return false;
    }

    EditorFields fields; // what the editor holds between showings
    QList<Answer> answers;
    QList<EditorFields> shown;
    QList<EditKey> keys;
    QStringList messages;

private:
    RegisterState& m_state;
    const Classifiers& m_classifiers;
};

} // namespace veritan::test
