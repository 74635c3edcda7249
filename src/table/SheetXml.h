// What the readers of ".xlsx" and ".ods" sheets share: the texts of number and date cells, and
// the decoding of the escapes that Office writes for characters XML cannot hold.
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

namespace veritan {

// The date of a spreadsheet's day number (1900 system: 1 is 01.01.1900, with its 29 February
// 1900; 1904 system: 0 is 01.01.1904). Invalid when out of any sensible range.
QDate dateOfSerial(double serial, bool from1904);
// "_x0007_" stands for U+0007 in the texts of an Office sheet; every such escape decoded.
QString decodeOfficeEscapes(QString text);
// A date "yyyy-MM-dd", with or without a time after it, as the sheets store one.
QDate parseIsoDate(QStringView text);

} // namespace veritan
