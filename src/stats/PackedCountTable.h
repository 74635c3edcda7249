// Counts of keys that fit in a few bits, each with the first (smallest) index it was counted
// at. A slot is one word, the key above its count, so that a table of some ten thousand keys
// takes a quarter of the memory a slot of key, count and index in words of their own would;
// counting a record looks at that word only. The indexes lie in a table beside, written when a
// key comes in, and again only once the indexes have gone back (a key first counted at a later
// index than another record of it): counted in increasing order, as a thread takes the pieces
// of a walk, the index a key comes in with is its smallest.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace veritan {

template <int CountBits> class PackedCountTable
{
public:
    static constexpr int KeyBits = 64 - CountBits;
    static constexpr quint64 MaxCount = (quint64(1) << CountBits) - 1;

    // Counts a record of key (below 2^KeyBits) at index. False when key has been counted
    // MaxCount times already: that record is not counted here, and the caller counts it apart.
    bool add(quint64 key, quint32 index)
    {
        if (index < m_lastIndex)
            m_ordered = false;
        m_lastIndex = index;
        if (2 * (m_used + 1) > m_slots.size())
            grow();
        for (size_t slot = slotOf(key);; slot = (slot + 1) & m_mask) {
            quint64& s = m_slots[slot];
            if (s == 0) {
                s = key << CountBits | 1;
                m_firsts[slot] = index;
                ++m_used;
                return true;
            }
            if (s >> CountBits == key) {
                if ((s & MaxCount) == MaxCount)
                    return false;
                ++s;
                if (!m_ordered)
                    m_firsts[slot] = std::min(m_firsts[slot], index);
                return true;
            }
        }
    }

    // f(key, count, first) for every key counted, in no particular order.
    template <typename F> void forEach(F&& f) const
    {
        for (size_t slot = 0; slot < m_slots.size(); ++slot)
            if (const quint64 s = m_slots[slot])
                f(s >> CountBits, quint32(s & MaxCount), m_firsts[slot]);
    }
    size_t size() const { return m_used; }

private:
    // The top bits of a product with an odd constant, which depend on every bit of the key.
    size_t slotOf(quint64 key) const { return size_t((key * 0x9E3779B97F4A7C15ULL) >> m_shift); }

    void grow()
    {
        std::vector<quint64> slots = std::move(m_slots);
        std::vector<quint32> firsts = std::move(m_firsts);
        const size_t size = std::max<size_t>(64, slots.size() * 2);
        m_slots.assign(size, 0);
        m_firsts.assign(size, 0);
        m_mask = size - 1;
        m_shift = 64 - __builtin_ctzll(size);
        for (size_t from = 0; from < slots.size(); ++from) {
            if (slots[from] == 0)
                continue;
            size_t slot = slotOf(slots[from] >> CountBits);
            while (m_slots[slot] != 0)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = slots[from];
            m_firsts[slot] = firsts[from];
        }
    }

    std::vector<quint64> m_slots; // key << CountBits | count; 0: an empty slot
    std::vector<quint32> m_firsts;
    size_t m_mask = 0;
    int m_shift = 64;
    size_t m_used = 0;
    quint32 m_lastIndex = 0;
    bool m_ordered = true;
};

} // namespace veritan
