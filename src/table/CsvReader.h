// Tables in CSV text (RFC 4180): fields separated by a comma, a semicolon or a tab, a field in
// double quotes holding any of these, line breaks and doubled quotes. The separator and the
// encoding (UTF-8 with or without a byte-order mark, or Windows-1251) are recognised.
#pragma once

#include "table/TableData.h"

#include <QByteArray>

namespace veritan {

struct CsvFormat
{
    char separator = ';';
    enum class Encoding { Utf8, Utf8WithMark, Windows1251 } encoding = Encoding::Utf8;
};

// The separator is the one of the three that the first record holds most often outside quotes
// (a semicolon when it holds none); the encoding UTF-8 when the bytes are valid UTF-8, else
// Windows-1251.
CsvFormat recogniseCsvFormat(QByteArrayView data);
// "разделитель «;», кодировка Windows-1251".
QString csvFormatText(const CsvFormat& format);

// The rows of data; path only names the table in messages.
Table parseCsv(QByteArrayView data, const QString& path);

} // namespace veritan
