#include "register/DocKeyIndex.h"

namespace veritan {
namespace {

constexpr quint64 FnvOffset = 14695981039346656037ULL;
constexpr quint64 FnvPrime = 1099511628211ULL;

quint64 fnv(quint64 h, QByteArrayView bytes)
{
    for (const char c : bytes)
        h = (h ^ uchar(c)) * FnvPrime;
    return h;
}

// Spreads the bits, so that the low ones that choose a slot depend on every byte.
quint64 finish(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

} // namespace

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

quint64 DocKeyIndex::hashOf(QByteArrayView key)
{
    return finish(fnv(FnvOffset, key));
}

quint64 DocKeyIndex::hashOfRecord(const RecordFieldViews& f)
{
    const char separator[1] = {FieldSeparator};
    quint64 h = fnv(FnvOffset, f[DocType]);
    h = fnv(h, QByteArrayView(separator, 1));
    h = fnv(h, f[Ser]);
    h = fnv(h, QByteArrayView(separator, 1));
    return finish(fnv(h, f[Num]));
}

void DocKeyIndex::clear()
{
    m_slots = {};
    m_used = 0;
    m_distinct = 0;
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

void DocKeyIndex::rebuild(const std::vector<quint64>& hashes)
{
    clear();
    reserveFor(qsizetype(hashes.size()));
    const size_t mask = m_slots.size() - 1;
    constexpr size_t Ahead = 16;
    for (size_t i = 0; i < hashes.size(); ++i) {
        // The table is far larger than the caches: fetch the slot of a later key ahead.
        if (i + Ahead < hashes.size())
            __builtin_prefetch(&m_slots[hashes[i + Ahead] & mask]);
        change(hashes[i], +1);
    }
}

void DocKeyIndex::reserveFor(qsizetype keys)
{
    size_t capacity = 16;
    while (capacity < size_t(keys) * 2)
        capacity <<= 1;
    if (capacity <= m_slots.size())
        return;
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(capacity, Slot{});
    m_used = 0;
    const size_t mask = capacity - 1;
    for (const Slot& s : old) {
        if (!s.used || s.count <= 0)
            continue;
        size_t i = s.hash & mask;
        while (m_slots[i].used)
            i = (i + 1) & mask;
        m_slots[i] = s;
        ++m_used;
    }
}

void DocKeyIndex::change(quint64 hash, int delta)
{
    if (m_slots.empty() || (m_used + 1) * 10 > qsizetype(m_slots.size()) * 7)
        reserveFor(qMax<qsizetype>(m_used + 1, qsizetype(m_slots.size())));
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (!s.used) {
            if (delta <= 0)
                return;
            s = Slot{hash, delta, true};
            ++m_used;
            ++m_distinct;
            return;
        }
        if (s.hash == hash) {
            const qint32 before = s.count;
            s.count = qMax(0, s.count + delta);
            if (before <= 0 && s.count > 0)
                ++m_distinct;
            else if (before > 0 && s.count <= 0)
                --m_distinct;
            return;
        }
    }
}

const DocKeyIndex::Slot* DocKeyIndex::find(quint64 hash) const
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (!s.used)
            return nullptr;
        if (s.hash == hash)
            return &s;
    }
}

void DocKeyIndex::add(const QByteArray& key)
{
    if (m_valid)
        change(hashOf(key), +1);
}

void DocKeyIndex::remove(const QByteArray& key)
{
    if (m_valid)
        change(hashOf(key), -1);
}

int DocKeyIndex::count(const QByteArray& key) const
{
    const Slot* s = find(hashOf(key));
    return s ? qMax(0, int(s->count)) : 0;
}

bool DocKeyIndex::containsExact(const QByteArray& key, const QList<QByteArray>& lines) const
{
    if (count(key) == 0)
        return false;
    for (const QByteArray& line : lines) {
        const RecordFieldViews f = splitRecordViews(line);
        if (keyOf(f[DocType], f[Ser], f[Num]) == key)
            return true;
    }
    return false;
}

} // namespace veritan
