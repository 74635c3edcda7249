#include "records/NameCharFilter.h"

namespace veritan {

QChar filterNameChar(QChar c)
{
    const char16_t u = c.unicode();
    const bool latin = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
    // U+0410..U+044F are the 64 letters А to я of the code page's 0xC0..0xFF.
    const bool cyrillic = u >= 0x0410 && u <= 0x044F;
    const bool extra = u == u' ' || u == u'\'' || u == u'-' || u == u'Ў' || u == u'ў' ||
                       u == u'Ё' || u == u'ё' || u == u'І' || u == u'і';
    return latin || cyrillic || extra ? c : QChar();
}

} // namespace veritan
