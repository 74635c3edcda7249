// Keeps a record editor field to what its record field can hold, whether the text is typed,
// pasted or dropped: no field separator, no line break, nothing Windows-1251 lacks, and for the
// name, series and number fields their own characters and lengths, no control character among
// them. A stored record may hold what the box would not take; shown with hold(), those
// characters stay, but no change adds one, whatever the box holds.
#pragma once

#include "records/FieldTextRule.h"

#include <QValidator>

namespace veritan {

class FieldTextValidator final : public QValidator
{
public:
    using Kind = FieldTextKind;

    FieldTextValidator(Kind kind, int maxLength, QObject* parent);

    State validate(QString& input, int& pos) const override;

    // The text the box is about to be given by the program, as stored. Const like validate:
    // what the box holds is its state, not a rule of the validator.
    void hold(const QString& text) const { m_held = text; }

    // Whether c may go into a field of kind.
    static bool takes(Kind kind, QChar c);

private:
    Kind m_kind;
    int m_maxLength; // -1: no limit
    // What the box holds now: a change is judged against it, so that characters and length
    // it already had count as its own. Kept up to date by every change validate lets through.
    mutable QString m_held;
};

} // namespace veritan
