#include "merge/MergeKey.h"

#include "register/DocumentRecord.h"

namespace veritan {
namespace {

constexpr char RegisterKind = 'D';
constexpr char LegacyKind = 'L';

void writeDocumentKey(QByteArray& key, char kind, int typeIndex, QByteArrayView ser,
                      QByteArrayView num)
{
    key.resize(0);
    char digits[12];
    int n = 0;
    unsigned value = typeIndex < 0 ? unsigned(-qint64(typeIndex)) : unsigned(typeIndex);
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    key.append(kind);
    if (typeIndex < 0)
        key.append('-');
    while (n)
        key.append(digits[--n]);
    key.append(FieldSeparator).append(ser).append(FieldSeparator).append(num);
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
    writeDocumentKey(out, RegisterKind, typeIndex, ser, num);
    out.append(FieldSeparator).append(school);
}

void MergeKey::writeLegacyRecord(QByteArray& out, int typeIndex, QByteArrayView ser,
                                 QByteArrayView num)
{
    writeDocumentKey(out, LegacyKind, typeIndex, ser, num);
}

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
