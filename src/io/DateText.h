// Dates held as text have one form, dd.MM.yyyy, whatever the machine's locale.
#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>

namespace veritan {

// Reads day.month.year with one- or two-digit day and month and a four-digit year.
QDate parseDateText(QStringView text);
QDate parseDateText(QByteArrayView text);
QString formatDateText(QDate date);

// The end of every open validity period.
inline QDate openPeriodEnd()
{
    return QDate(2100, 1, 1);
}

} // namespace veritan
