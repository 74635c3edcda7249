/*
 * Sizes the table and re-enters items while it grows, when no duplicates need looking for.
 */
#include "core/HashIndex.h"

namespace veritan {

void HashIndex::reset(qsizetype items)
{
    size_t capacity = 16;
    // Nine items want 18 slots, so 16 becomes 32.
    while (capacity < size_t(items) * 2)
        capacity <<= 1;
    m_slots.assign(capacity, Empty);
    m_mask = capacity - 1;
}

void HashIndex::place(quint64 hash, quint32 item)
{
    size_t slot = size_t(hash) & m_mask;
    while (m_slots[slot] != Empty)
        slot = (slot + 1) & m_mask;
    m_slots[slot] = (hash & TagMask) | item;
}

} // namespace veritan
