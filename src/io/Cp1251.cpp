/*
 * Converts between Windows-1251 bytes and UTF-16 and maps case byte by byte, through lookups in
 * one set of tables built on first use. Each byte pairs with one UTF-16 unit, so decoding and
 * encoding keep the length, and an index into the bytes is also an index into the text. The case
 * tables are derived from the two conversion tables, so those must be filled first.
 */
#include "io/Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <cstring>

namespace veritan::cp1251 {
namespace {

// All byte values decode to one UTF-16 unit each (0x98, unassigned, decodes to U+0098), so the
// tables below map both ways without loss and an unchanged line encodes back to its own bytes.
struct Tables
{
    std::array<char16_t, 256> toUnicode{};
    // Sixteen bits wide because byte 0xFF is stored as 256.
    std::array<quint16, 65536> fromUnicode{}; // byte + 1, 0 when not encodable
    std::array<uchar, 256> lower{};
    std::array<uchar, 256> upper{};

    Tables()
    {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QStringDecoder decoder("windows-1251");
        QString text = decoder.isValid() ? decoder.decode(all) : QString();
        for (int i = 0; i < 256; ++i) {
            // Without a usable decoder each byte stands for the code point of the same number, so
            // ASCII still converts.
            char16_t u = text.size() == 256 ? char16_t(text.at(i).unicode()) : char16_t(i);
            if (u == 0xFFFD)
                u = char16_t(i);
            toUnicode[i] = u;
        }
        for (int i = 0; i < 256; ++i)
            fromUnicode[toUnicode[i]] = quint16(i + 1);
        for (int i = 0; i < 256; ++i) {
            lower[i] = mapCase(i, true);
            upper[i] = mapCase(i, false);
        }
    }

    uchar mapCase(int byte, bool toLowerCase) const
    {
        const QChar c(toUnicode[byte]);
        const QChar m = toLowerCase ? c.toLower() : c.toUpper();
        const quint16 back = fromUnicode[m.unicode()];
        // A case partner outside the code page leaves the byte as it is: 0xB5, the micro sign, has
        // the capital U+039C, which has no entry, so 0xB5 comes back.
        return back ? uchar(back - 1) : uchar(byte);
    }
};

const Tables& tables()
{
    // Initialised once even when several threads call first together, and only read afterwards, so
    // callers need no lock.
    static const Tables t;
    return t;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    const auto& t = tables();
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    const auto* src = reinterpret_cast<const uchar*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(t.toUnicode[src[i]]);
    return out;
}

QByteArray encode(QStringView text, bool* ok)
{
    const auto& t = tables();
    QByteArray out(text.size(), Qt::Uninitialized);
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint16 b = t.fromUnicode[text[i].unicode()];
        if (b) {
            out[i] = char(b - 1);
        } else {
            // A character stored as a surrogate pair is two units and becomes two question marks.
            out[i] = '?';
            all = false;
        }
    }
    if (ok)
        *ok = all;
    return out;
}

bool canEncode(QChar c)
{
    return tables().fromUnicode[c.unicode()] != 0;
}

qsizetype firstUnencodable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!canEncode(text[i]))
            return i;
    return -1;
}

uchar toLower(uchar c)
{
    return tables().lower[c];
}

uchar toUpper(uchar c)
{
    return tables().upper[c];
}

const uchar* lowerTable()
{
    return tables().lower.data();
}

const uchar* upperTable()
{
    return tables().upper.data();
}

QByteArray toLower(QByteArrayView bytes)
{
    const auto& t = tables();
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = char(t.lower[uchar(bytes[i])]);
    return out;
}

QByteArray capitalise(QByteArrayView bytes)
{
    QByteArray out = toLower(bytes);
    // Only the first byte is raised: a text that begins with a quote or a blank stays in lower
    // case throughout.
    if (!out.isEmpty())
        out[0] = char(tables().upper[uchar(out[0])]);
    return out;
}

bool containsFolded(QByteArrayView haystack, QByteArrayView lowerNeedle)
{
    const qsizetype n = lowerNeedle.size();
    if (n == 0 || haystack.size() < n)
        return false;
    const auto& low = tables().lower;
    const auto* h = reinterpret_cast<const uchar*>(haystack.data());
    const auto* nd = reinterpret_cast<const uchar*>(lowerNeedle.data());
    const uchar first = nd[0];
    // Last start at which the needle still fits: 10 bytes and a needle of 4 give 6, so h[i + k]
    // reaches index 9 at most.
    const qsizetype last = haystack.size() - n;
    for (qsizetype i = 0; i <= last; ++i) {
        if (low[h[i]] != first)
            continue;
        qsizetype k = 1;
        while (k < n && low[h[i + k]] == nd[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

} // namespace veritan::cp1251
