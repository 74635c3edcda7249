// Windows-1251, the code page of every file the application reads and writes.
// Record lines stay raw bytes in memory; these helpers decode them for display and comparison,
// encode typed text back, and give the byte-wise case mapping of the code page.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace veritan::cp1251 {

QString decode(QByteArrayView bytes);

// Encodes text; characters the code page lacks become '?' and clear *ok.
QByteArray encode(QStringView text, bool* ok = nullptr);

bool canEncode(QChar c);
// The first character of text that the code page cannot hold, or -1.
qsizetype firstUnencodable(QStringView text);

// Byte-wise case mapping of the code page (Latin, Cyrillic, Ё, Ў, І and the other letters).
uchar toLower(uchar c);
uchar toUpper(uchar c);
// The tables behind toLower and toUpper, for loops over many bytes.
const uchar* lowerTable();
const uchar* upperTable();
QByteArray toLower(QByteArrayView bytes);

// Lower case of the whole text, then its first character in upper case.
QByteArray capitalise(QByteArrayView bytes);

// Whether haystack contains needle when both are compared in lower case; needle must already
// be lower case. An empty needle matches nothing.
bool containsFolded(QByteArrayView haystack, QByteArrayView lowerNeedle);

} // namespace veritan::cp1251
