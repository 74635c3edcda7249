#include "records/StorableText.h"

#include "io/Cp1251.h"
#include "register/DocumentRecord.h"

namespace veritan {

bool isStorableChar(QChar c)
{
    return c.unicode() != char16_t(FieldSeparator) && c != u'\n' && c != u'\r' &&
           cp1251::canEncode(c);
}

bool isControlChar(QChar c)
{
    // Most text is printable ASCII or the Cyrillic of the code page: no table lookup for it.
    const char16_t u = c.unicode();
    if ((u >= 0x20 && u < 0x7F) || (u >= 0x0410 && u <= 0x044F))
        return false;
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

qsizetype firstUnstorable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!isStorableChar(text[i]))
            return i;
    return -1;
}

} // namespace veritan
