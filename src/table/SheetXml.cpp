/*
 * Converts the dates and escaped characters that spreadsheet files store into Qt values; unusable
 * dates come back invalid.
 */
#include "table/SheetXml.h"

#include <cmath>

namespace veritan {

QDate dateOfSerial(double serial, bool from1904)
{
    // NaN passes both comparisons, so it needs its own test before the conversion to an integer.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465) // 31.12.9999
        return {};
    const qint64 days = qint64(std::floor(serial));
    if (from1904)
        return QDate(1904, 1, 1).addDays(days);
    // Day 60 is the 29 February 1900 that never was; the days after it are counted from
    // 30.12.1899, those before from 31.12.1899.
    if (days < 1)
        return {};
    return days < 61 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
}

QString decodeOfficeEscapes(QString text)
{
    qsizetype at = text.indexOf(QStringLiteral("_x"));
    while (at >= 0 && at + 7 <= text.size()) {
        bool ok = false;
        const uint code = text.mid(at + 2, 4).toUInt(&ok, 16);
        if (ok && text.at(at + 6) == u'_') {
            text.replace(at, 7, QChar(char16_t(code)));
            // The search goes on after the decoded character, so "_x005F_x0007_" gives the literal
            // text "_x0007_".
            at = text.indexOf(QStringLiteral("_x"), at + 1);
        } else {
            at = text.indexOf(QStringLiteral("_x"), at + 2);
        }
    }
    return text;
}

QDate parseIsoDate(QStringView text)
{
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    bool y = false, m = false, d = false;
    // The calendar is checked by QDate: "2024-02-30" has three readable numbers but gives an
    // invalid date.
    const QDate date(text.first(4).toInt(&y), text.sliced(5, 2).toInt(&m),
                     text.sliced(8, 2).toInt(&d));
    return y && m && d ? date : QDate();
}

} // namespace veritan
