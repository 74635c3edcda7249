#include "register/DocKeyIndex.h"

namespace veritan {

QByteArray DocKeyIndex::keyOf(QByteArrayView docType, QByteArrayView ser, QByteArrayView num)
{
    // The separator cannot occur inside a field, so the parts never run into each other.
    QByteArray key;
    key.reserve(docType.size() + ser.size() + num.size() + 2);
    key.append(docType).append(FieldSeparator).append(ser).append(FieldSeparator).append(num);
    return key;
}

QByteArray DocKeyIndex::keyOfRecord(QByteArrayView line)
{
    const RecordFieldViews f = splitRecordViews(line);
    return keyOf(f[DocType], f[Ser], f[Num]);
}

void DocKeyIndex::ensureBuilt(const QList<QByteArray>& lines)
{
    if (m_valid)
        return;
    m_counts.reserve(lines.size());
    for (const QByteArray& line : lines)
        ++m_counts[keyOfRecord(line)];
    m_valid = true;
}

void DocKeyIndex::remove(const QByteArray& key)
{
    if (!m_valid)
        return;
    auto it = m_counts.find(key);
    if (it == m_counts.end())
        return;
    if (--*it <= 0)
        m_counts.erase(it);
}

} // namespace veritan
