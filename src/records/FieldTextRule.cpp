/*
 * Chooses from a record field's position which characters and what length its text may have, then
 * tests a text against that choice; the length is tested apart from the characters, so
 * firstRefusedChar can point at a bad character even in a text that is too long.
 */
#include "records/FieldTextRule.h"

#include "records/NameCharFilter.h"
#include "records/StorableText.h"
#include "register/DocumentRecord.h"

namespace veritan {

FieldTextRule fieldTextRule(int field)
{
    switch (field) {
    case Surname:
    case FirstName:
    case Patronymic:
        return {FieldTextKind::Name, -1};
    case DocSeries:
        return {FieldTextKind::Series, SeriesMaxLength};
    case DocNumber:
        return {FieldTextKind::Digits, NumberMaxLength};
    default:
        return {FieldTextKind::Text, -1};
    }
}

qsizetype firstRefusedChar(const FieldTextRule& rule, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isStorableChar(c))
            return i;
        // A control character that isStorableChar lets pass is kept in plain text fields only.
        if (rule.kind != FieldTextKind::Text && isControlChar(c))
            return i;
        if (rule.kind == FieldTextKind::Name && filterNameChar(c).isNull())
            return i;
        if (rule.kind == FieldTextKind::Digits && (c < u'0' || c > u'9'))
            return i;
    }
    return -1;
}

bool fieldTextAccepted(const FieldTextRule& rule, QStringView text)
{
    if (rule.maxLength >= 0 && text.size() > rule.maxLength)
        return false;
    return firstRefusedChar(rule, text) < 0;
}

} // namespace veritan
