/*
 * Counts documents by the hash of type, series and number, in tables chosen by the hash, each
 * counted apart from the others. A full count groups the hash positions by part on the worker
 * threads and then fills each part's table; afterwards add and remove adjust single counts. While
 * m_valid is false the tables are empty and changes are ignored, so ensureBuilt must run before
 * counts are asked for.
 */
#include "register/DocKeyIndex.h"

#include "core/Parallel.h"
#include "core/WorkPieces.h"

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

// Must give the same value as hashOfRecord for the same document. With one-byte type "A", series
// "12" and number "345" the separators stand at 1 and 4, so the series is the 4 - 1 - 1 = 2 bytes
// from position 2.
quint64 DocKeyIndex::hashOf(QByteArrayView key)
{
    // The key's three fields, as keyOf joined them.
    const qsizetype first = key.indexOf(FieldSeparator);
    if (first < 0)
        return partialHashOf(key, {}, {});
    const qsizetype second = key.indexOf(FieldSeparator, first + 1);
    if (second < 0)
        return partialHashOf(key.first(first), key.sliced(first + 1), {});
    return partialHashOf(key.first(first), key.sliced(first + 1, second - first - 1),
                         key.sliced(second + 1));
}

quint64 DocKeyIndex::hashOfRecord(const RecordFieldViews& f)
{
    return partialHashOfRecord(f);
}

// Leaves an empty index that counts as up to date, as for a register without records; ensureBuilt
// then does nothing. Use invalidate when there are lines to count.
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
    PartsByHash parts;
    const Pieces pieces(qsizetype(hashes.size()), RecordWorkPieces);
    parts.prepare(qsizetype(hashes.size()), pieces.count());
    runParallel(pieces.count(), [&](qsizetype k) {
        parts.group(k, pieces.begin(k), pieces.end(k), hashes.data());
    });
    // Marks the index valid before its counts are in, so nothing may read it until the last part
    // is done.
    beginRebuild();
    runParallel(rebuildParts(), [&](qsizetype p) { rebuildPart(p, hashes, parts); });
}

// Touches only the table of its own part, so different parts need no lock between them.
void DocKeyIndex::rebuildPart(qsizetype part, std::span<const quint64> hashes,
                              const PartsByHash& parts)
{
    HashCounts& counts = m_parts[size_t(part)];
    counts.reset();
    counts.reserve(parts.members(part));
    // A part's table may still be larger than the caches: the slot of a later key is fetched
    // ahead.
    parts.forEach(part, [&](quint32 item, qint64 later) {
        if (later >= 0)
            counts.prefetch(hashes[size_t(later)]);
        counts.change(hashes[item], +1);
    });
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
    // Walks the lines comparing whole keys, since equal hashes alone do not prove equal keys.
    for (const QByteArray& line : lines) {
        const RecordFieldViews f = splitRecordViews(line);
        if (keyOf(f[DocType], f[DocSeries], f[DocNumber]) == key)
            return true;
    }
    return false;
}

} // namespace veritan
