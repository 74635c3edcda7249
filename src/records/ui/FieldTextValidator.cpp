#include "records/ui/FieldTextValidator.h"


namespace veritan {

FieldTextValidator::FieldTextValidator(Kind kind, int maxLength, QObject* parent)
    : QValidator(parent), m_kind(kind), m_maxLength(maxLength)
{
}

QValidator::State FieldTextValidator::validate(QString& input, int& pos) const
{
    return fieldTextAccepted({m_kind, m_maxLength}, input) ? Acceptable : Invalid;
}

} // namespace veritan
