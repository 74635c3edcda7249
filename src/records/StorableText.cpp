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
