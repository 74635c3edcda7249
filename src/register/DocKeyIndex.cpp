#include "register/DocKeyIndex.h"

#include "core/Parallel.h"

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
    return keyOf(f[DocType], f[DocSeries], f[DocNumber]);
}

quint64 DocKeyIndex::hashOf(QByteArrayView key)
{
    return finishHash(fnvHash(FnvHashStart, key.data(), key.size()));
}

quint64 DocKeyIndex::partialHashOfRecord(const RecordFieldViews& f)
{
    const char separator = FieldSeparator;
    quint64 h = fnvHash(FnvHashStart, f[DocType].data(), f[DocType].size());
    h = fnvHash(h, &separator, 1);
    h = fnvHash(h, f[DocSeries].data(), f[DocSeries].size());
    h = fnvHash(h, &separator, 1);
    return fnvHash(h, f[DocNumber].data(), f[DocNumber].size());
}

quint64 DocKeyIndex::hashOfRecord(const RecordFieldViews& f)
{
    return finishHash(partialHashOfRecord(f));
}

void DocKeyIndex::clear()
{
    for (HashCounts& part : m_parts)
        part.clear();
    m_valid = true;
}

void DocKeyIndex::invalidate()
{
    clear();
    m_valid = false;
}

void DocKeyIndex::ensureBuilt(const QList<QByteArray>& lines)
{
    if (m_valid)
        return;
    std::vector<quint64> hashes;
    hashes.reserve(size_t(lines.size()));
    for (const QByteArray& line : lines)
        hashes.push_back(hashOfRecord(splitRecordViews(line)));
    rebuild(hashes);
}

void DocKeyIndex::rebuild(std::span<const quint64> hashes)
{
    beginRebuild();
    runParallel(rebuildParts(), [&](qsizetype p) { rebuildPart(p, hashes); });
}

void DocKeyIndex::rebuildPart(qsizetype part, std::span<const quint64> hashes)
{
    const size_t p = size_t(part);
    HashCounts& counts = m_parts[p];
    counts.reset();
    qsizetype members = 0;
    for (const quint64 h : hashes)
        members += partOf(h) == p;
    counts.reserve(members);
    // The table is far larger than the caches: fetch the slot of a later key ahead.
    constexpr size_t Ahead = 16;
    for (size_t i = 0; i < hashes.size(); ++i) {
        if (i + Ahead < hashes.size() && partOf(hashes[i + Ahead]) == p)
            counts.prefetch(hashes[i + Ahead]);
        if (partOf(hashes[i]) == p)
            counts.change(hashes[i], +1);
    }
}

void DocKeyIndex::add(const QByteArray& key)
{
    if (m_valid) {
        const quint64 h = hashOf(key);
        m_parts[partOf(h)].change(h, +1);
    }
}

void DocKeyIndex::remove(const QByteArray& key)
{
    if (m_valid) {
        const quint64 h = hashOf(key);
        m_parts[partOf(h)].change(h, -1);
    }
}

int DocKeyIndex::count(const QByteArray& key) const
{
    const quint64 h = hashOf(key);
    return m_parts[partOf(h)].count(h);
}

qsizetype DocKeyIndex::size() const
{
    qsizetype distinct = 0;
    for (const HashCounts& part : m_parts)
        distinct += part.distinct();
    return distinct;
}

bool DocKeyIndex::containsExact(const QByteArray& key, const QList<QByteArray>& lines) const
{
    if (count(key) == 0)
        return false;
    for (const QByteArray& line : lines) {
        const RecordFieldViews f = splitRecordViews(line);
        if (keyOf(f[DocType], f[DocSeries], f[DocNumber]) == key)
            return true;
    }
    return false;
}

} // namespace veritan
