#include "merge/MergeKey.h"

#include "register/DocumentRecord.h"

namespace veritan {
namespace {

constexpr char RegisterKind = 'D';
constexpr char LegacyKind = 'L';

QByteArray documentKey(char kind, int typeIndex, QByteArrayView ser, QByteArrayView num)
{
    QByteArray key;
    key.reserve(ser.size() + num.size() + 8);
    key.append(kind).append(QByteArray::number(typeIndex));
    key.append(FieldSeparator).append(ser).append(FieldSeparator).append(num);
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
