// What a field of a record line can hold: any character of Windows-1251 except the field
// separator and line breaks, which would tear the line apart.
#pragma once

#include <QChar>
#include <QStringView>

namespace veritan {

bool isStorableChar(QChar c);
// A character that shows nothing of its own: C0 and C1 controls, DEL, and format characters
// such as the soft hyphen. Names, series and numbers never hold one.
bool isControlChar(QChar c);
// Position of the first character a record field cannot hold, or -1.
qsizetype firstUnstorable(QStringView text);

} // namespace veritan
