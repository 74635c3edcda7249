#include "io/CleanField.h"

#include "io/Cp1251.h"

namespace veritan {

QByteArray CleanField(QByteArrayView value, bool capitalise)
{
    if (value.isEmpty())
        return {};
    if (value == "-")
        return QByteArrayLiteral("-");

    // One pass does what removing the fragments "/", "\"", "!", ":", " ,", " ." and "  " one
    // occurrence at a time does: the four signs go, blanks before a comma or full stop go, and
    // every run of blanks shrinks to one.
    QByteArray out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '/':
        case '"':
        case '!':
        case ':':
            continue;
        case ',':
        case '.':
            while (!out.isEmpty() && out.back() == ' ')
                out.chop(1);
            out.append(c);
            continue;
        default:
            out.append(c);
        }
    }
    QByteArray collapsed;
    collapsed.reserve(out.size());
    for (const char c : out) {
        if (c == ' ' && !collapsed.isEmpty() && collapsed.back() == ' ')
            continue;
        collapsed.append(c);
    }
    if (collapsed.startsWith(' '))
        collapsed.remove(0, 1);
    if (collapsed.endsWith(' '))
        collapsed.chop(1);
    if (capitalise)
        collapsed = cp1251::capitalise(collapsed);
    return collapsed;
}

QString CleanField(const QString& value, bool capitalise)
{
    return cp1251::decode(CleanField(QByteArrayView(cp1251::encode(value)), capitalise));
}

} // namespace veritan
