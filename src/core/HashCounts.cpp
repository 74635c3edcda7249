/*
 * Counts hashes in a table whose size is a power of two, so a mask picks the home slot and
 * collisions move on to the next one. A lookup ends at the first unused slot; change() keeps some
 * free by growing in time. A slot whose count falls to 0 stays in use, because freeing it would
 * cut off entries stored beyond it.
 */
#include "core/HashCounts.h"

#include <algorithm>
#include <cstring>

namespace veritan {

quint64 wordHash(const char* data, qsizetype size, quint64 seed)
{
    constexpr quint64 Mix = 0x9E3779B97F4A7C15ULL;
    quint64 h = (seed ^ quint64(size)) * Mix;
    const auto add = [&](quint64 word) {
        h = (h ^ word) * Mix;
        h ^= h >> 29;
    };
    const auto wordAt = [](const char* p) {
        quint64 word;
        std::memcpy(&word, p, 8);
        return word;
    };
    if (size >= 8) {
        // The final read may overlap the loop's: 12 bytes are taken as bytes 0 to 7 and then 4 to
        // 11.
        const char* const last = data + size - 8;
        for (; data < last; data += 8)
            add(wordAt(data));
        // The last eight bytes, some of them taken already: the length is in the hash.
        add(wordAt(last));
    } else {
        quint64 word = 0;
        for (qsizetype i = 0; i < size; ++i)
            word |= quint64(uchar(data[i])) << (8 * i);
        add(word);
    }
    return finishHash(h);
}

void HashCounts::clear()
{
    m_slots = {};
    m_used = 0;
    m_distinct = 0;
}

void HashCounts::reset()
{
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_used = 0;
    m_distinct = 0;
}

void HashCounts::reserve(qsizetype keys)
{
    grow(keys);
}

void HashCounts::grow(qsizetype keys)
{
    size_t capacity = 16;
    // At least two slots per key: 9 keys give 32 slots.
    while (capacity < size_t(keys) * 2)
        capacity <<= 1;
    if (capacity <= m_slots.size())
        return;
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(capacity, Slot{});
    m_used = 0;
    const size_t mask = capacity - 1;
    for (const Slot& s : old) {
        // Rebuilding is where slots with a count of 0 are dropped.
        if (!s.used || s.count <= 0)
            continue;
        size_t i = s.hash & mask;
        while (m_slots[i].used)
            i = (i + 1) & mask;
        m_slots[i] = s;
        ++m_used;
    }
}

void HashCounts::change(quint64 hash, int delta)
{
    // Keeps the table at most 70 percent used, counting slots at 0 as well. With 16 slots and 11
    // in use, 120 exceeds 112 and the table doubles to 32.
    if (m_slots.empty() || (m_used + 1) * 10 > qsizetype(m_slots.size()) * 7)
        grow(qMax<qsizetype>(m_used + 1, qsizetype(m_slots.size())));
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (!s.used) {
            // Lowering a hash that is absent must not take up a slot.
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

int HashCounts::count(quint64 hash) const
{
    // Without slots the mask would wrap around and the index would be out of range.
    if (m_slots.empty())
        return 0;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (!s.used)
            return 0;
        if (s.hash == hash)
            return qMax(0, int(s.count));
    }
}

bool HashCounts::anyRepeated() const
{
    for (const Slot& s : m_slots)
        if (s.used && s.count > 1)
            return true;
    return false;
}

void HashCounts::prefetch(quint64 hash) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
}

} // namespace veritan
