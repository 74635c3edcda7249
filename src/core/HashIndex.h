// An open-addressing table of items kept elsewhere, found by their 64-bit hashes: a slot holds
// the item's number and the high half of its hash, so that most probes are settled without a
// look at the items, and the caller tells whether an item shown to it is the one looked for. No
// allocation per item: linear probing over a power of two of slots, at most half of them used.
// (HashCounts has a shape of its own: there the hash is the whole key and the count lives in
// the slot, with nothing elsewhere to look at.)
#pragma once

#include <QtGlobal>

#include <utility>
#include <vector>

namespace veritan {

class HashIndex
{
public:
    // Empties the table with room for items items, keeping the memory it has when that is
    // enough: a table used again is not cleared by the system again.
    void reset(qsizetype items);
    // Whether a table that holds items items needs to grow before one more is added.
    bool needsGrowth(qsizetype items) const { return 2 * (size_t(items) + 1) > m_slots.size(); }
    // Doubles the table; hashOf(item) gives the hash every item was added with.
    template <typename HashOf> void grow(HashOf&& hashOf);

    // Fetches the slot of hash into the cache ahead of a findOrAdd: a table far larger than the
    // caches is searched at the speed of memory only when later slots are fetched early.
    void prefetch(quint64 hash) const
    {
        __builtin_prefetch(m_slots.data() + (size_t(hash) & m_mask));
    }

    // The item added under hash for which same(item) holds, and false; else item is added under
    // hash, and true. The table must have room (reset, or grow when it needs to).
    template <typename Same>
    std::pair<quint32, bool> findOrAdd(quint64 hash, quint32 item, Same&& same);

private:
    static constexpr quint64 Empty = ~quint64(0);
    static constexpr quint64 TagMask = 0xFFFFFFFF00000000ULL;
    void place(quint64 hash, quint32 item);

    std::vector<quint64> m_slots; // tag | item, or Empty
    size_t m_mask = 0;            // the number of slots less one
};

template <typename Same>
std::pair<quint32, bool> HashIndex::findOrAdd(quint64 hash, quint32 item, Same&& same)
{
    const size_t mask = m_mask;
    quint64* const slots = m_slots.data();
    const quint64 tag = hash & TagMask;
    for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask) {
        const quint64 entry = slots[slot];
        if (entry == Empty) {
            slots[slot] = tag | item;
            return {item, true};
        }
        if ((entry & TagMask) == tag && same(quint32(entry)))
            return {quint32(entry), false};
    }
}

template <typename HashOf> void HashIndex::grow(HashOf&& hashOf)
{
    std::vector<quint64> old = std::move(m_slots);
    m_slots.assign(qMax<size_t>(64, old.size() * 2), Empty);
    m_mask = m_slots.size() - 1;
    for (const quint64 entry : old)
        if (entry != Empty)
            place(hashOf(quint32(entry)), quint32(entry));
}

} // namespace veritan
