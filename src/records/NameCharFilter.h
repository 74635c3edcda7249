// The characters a surname, first name or patronymic may be typed with.
#pragma once

#include <QChar>

namespace veritan {

// c itself when it may be typed into a name field, otherwise the null character: space,
// apostrophe, hyphen-minus, Latin and Cyrillic letters with Ё ё, Ў ў and І і. Control
// characters are refused; callers let Backspace through before asking.
QChar filterNameChar(QChar c);

} // namespace veritan
