/*
 * Parses and prints dates as text; both parsers share one routine that counts the digits of each
 * part and leaves the calendar check to QDate.
 */
#include "io/DateText.h"

namespace veritan {

namespace {
template <typename View> QDate parseDate(const View& text)
{
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = text[i];
        if (c == '.') {
            if (++part > 2)
                return {};
            continue;
        }
        if (c < '0' || c > '9')
            return {};
        // Checked before the digit is added, so a part stays at 9999 or below and cannot overflow.
        if (++digits[part] > 4)
            return {};
        parts[part] = parts[part] * 10 + int(c - '0');
    }
    if (part != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 ||
        digits[2] != 4)
        return {};
    return QDate(parts[2], parts[1], parts[0]); // invalid when the day or month is out of range
}
} // namespace

QDate parseDateText(QStringView text)
{
    QByteArray latin;
    latin.reserve(text.size());
    for (const QChar c : text) {
        // The cast to char keeps only the low byte, so without this test U+0131 would pass as the
        // digit 1.
        if (c.unicode() > 0x7F)
            return {};
        latin.append(char(c.unicode()));
    }
    return parseDate(QByteArrayView(latin));
}

QDate parseDateText(QByteArrayView text)
{
    return parseDate(text);
}

QString formatDateText(QDate date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace veritan
