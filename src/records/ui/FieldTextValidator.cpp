#include "records/ui/FieldTextValidator.h"

#include "records/NameCharFilter.h"
#include "records/StorableText.h"

namespace veritan {

FieldTextValidator::FieldTextValidator(Kind kind, int maxLength, QObject* parent)
    : QValidator(parent), m_kind(kind), m_maxLength(maxLength)
{
}

QValidator::State FieldTextValidator::validate(QString& input, int& pos) const
{
    if (m_maxLength >= 0 && input.size() > m_maxLength)
        return Invalid;
    for (const QChar c : input) {
        if (!isStorableChar(c))
            return Invalid;
        if (m_kind != Kind::Text && isControlChar(c))
            return Invalid;
        if (m_kind == Kind::Name && filterNameChar(c).isNull())
            return Invalid;
        if (m_kind == Kind::Digits && (c < u'0' || c > u'9'))
            return Invalid;
    }
    return Acceptable;
}

} // namespace veritan
