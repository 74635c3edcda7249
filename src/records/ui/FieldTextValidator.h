// Keeps a record editor field to what its record field can hold, whether the text is typed or
// pasted: no field separator, no line break, nothing Windows-1251 lacks, and for the name,
// series and number fields their own characters and lengths, no control character among them.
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

private:
    Kind m_kind;
    int m_maxLength; // -1: no limit
};

} // namespace veritan
