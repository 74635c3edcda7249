#include "records/ui/FieldTextValidator.h"

#include <QHash>

namespace veritan {

FieldTextValidator::FieldTextValidator(Kind kind, int maxLength, QObject* parent)
    : QValidator(parent), m_kind(kind), m_maxLength(maxLength)
{
}

bool FieldTextValidator::takes(Kind kind, QChar c)
{
    // The editor's rule of a field, shared with everything else that fills records.
    return firstRefusedChar(FieldTextRule{kind, -1}, QStringView(&c, 1)) < 0;
}

QValidator::State FieldTextValidator::validate(QString& input, int&) const
{
    // Judged against what the box held before the change, not against the text alone: a box
    // whose stored text breaks the rules must still refuse a paste that adds to the fault.
    if (m_maxLength >= 0 && input.size() > m_maxLength && input.size() > m_held.size())
        return Invalid;
    QHash<QChar, qsizetype> refused;
    for (const QChar c : input)
        if (!takes(m_kind, c))
            ++refused[c];
    for (auto it = refused.cbegin(); it != refused.cend(); ++it)
        if (it.value() > m_held.count(it.key()))
            return Invalid;
    m_held = input;
    return Acceptable;
}

} // namespace veritan
