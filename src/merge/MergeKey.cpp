/*
 * Builds the byte strings by which the merge compares documents, and takes them apart again. A key
 * is a kind letter, the type index in decimal, then series and number, each after a separator;
 * register keys end with the institution. The functions that return a key and those that write
 * into a buffer share writeDocumentKey, so both give the same bytes for the same parts.
 */
#include "merge/MergeKey.h"

#include "register/DocumentRecord.h"

#include <cstring>

namespace veritan {
namespace {

constexpr char RegisterKind = 'D';
constexpr char LegacyKind = 'L';

// The key, written into key in place: a million records each write one, so the parts are
// copied into room made once rather than appended one by one. school is appended after a
// separator when given.
void writeDocumentKey(QByteArray& key, char kind, int typeIndex, QByteArrayView ser,
                      QByteArrayView num, const QByteArrayView* school = nullptr)
{
    char digits[12];
    int n = 0;
    // Widening to 64 bits before the negation keeps the smallest int from overflowing.
    unsigned value = typeIndex < 0 ? unsigned(-qint64(typeIndex)) : unsigned(typeIndex);
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    // The size must match exactly what is written below. Type 12, series "А" in one byte and
    // number "345" without an institution take 1 + 0 + 2 + 1 + 1 + 1 + 3 = 9 bytes.
    const qsizetype size = 1 + (typeIndex < 0) + n + 1 + ser.size() + 1 + num.size() +
                           (school ? 1 + school->size() : 0);
    key.resize(size); // keeps the memory of the key before
    char* out = key.data();
    *out++ = kind;
    if (typeIndex < 0)
        *out++ = '-';
    // The digits were collected lowest first, 12 as '2', '1', so they are copied out backwards.
    while (n)
        *out++ = digits[--n];
    const auto part = [&](QByteArrayView text) {
        *out++ = FieldSeparator;
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!text.isEmpty())
            std::memcpy(out, text.data(), size_t(text.size()));
        out += text.size();
    };
    part(ser);
    part(num);
    if (school)
        part(*school);
}

QByteArray documentKey(char kind, int typeIndex, QByteArrayView ser, QByteArrayView num)
{
    QByteArray key;
    key.reserve(ser.size() + num.size() + 8);
    writeDocumentKey(key, kind, typeIndex, ser, num);
    return key;
}

} // namespace

QByteArray MergeKey::ofRegisterRecord(int typeIndex, QByteArrayView ser, QByteArrayView num,
                                      QByteArrayView school)
{
    return documentKey(RegisterKind, typeIndex, ser, num).append(FieldSeparator).append(school);
}

QByteArray MergeKey::ofLegacyRecord(int typeIndex, QByteArrayView ser, QByteArrayView num)
{
    return documentKey(LegacyKind, typeIndex, ser, num);
}

void MergeKey::writeRegisterRecord(QByteArray& out, int typeIndex, QByteArrayView ser,
                                   QByteArrayView num, QByteArrayView school)
{
    writeDocumentKey(out, RegisterKind, typeIndex, ser, num, &school);
}

void MergeKey::writeLegacyRecord(QByteArray& out, int typeIndex, QByteArrayView ser,
                                 QByteArrayView num)
{
    writeDocumentKey(out, LegacyKind, typeIndex, ser, num);
}

// The key must not be empty. With "|" for the separator, "D1|AB|5|77" and "L1|AB|5" both give
// "1|AB|5": the institution is whatever follows the last separator, and only a register key has
// one.
QByteArray MergeKey::documentPart(QByteArrayView key)
{
    QByteArrayView rest = key.sliced(1);
    if (key.front() == RegisterKind)
        rest = rest.first(rest.lastIndexOf(FieldSeparator));
    return rest.toByteArray();
}

QByteArray MergeKey::displayText(QByteArrayView key)
{
    QByteArray text = key.sliced(1).toByteArray();
    text.replace(FieldSeparator, '~');
    return text;
}

} // namespace veritan
