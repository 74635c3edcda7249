// Items numbered from 0, each with a 64-bit hash, grouped by the top bits of the hash into parts
// that can be worked one per thread: a table of one part's items is a sixteenth of a table of
// all, small enough to stay in the caches. The items are cut into pieces of consecutive numbers,
// and each piece is grouped on its own thread, once, so that no part has to look at every hash.
// Within a part the items come in the order of their numbers.
#pragma once

#include "core/UninitializedVector.h"

#include <QtGlobal>

#include <vector>

namespace veritan {

class PartsByHash
{
public:
    static constexpr int Bits = 4;
    static constexpr qsizetype Count = qsizetype(1) << Bits;
    static qsizetype partOf(quint64 hash) { return qsizetype(hash >> (64 - Bits)); }

    // Room for items items cut into pieces pieces; memory already held is kept.
    void prepare(qsizetype items, qsizetype pieces);
    // Groups the items [begin, end) of piece piece, whose hashes are hashes[begin, end). Each
    // piece once, on any thread; pieces do not share memory.
    void group(qsizetype piece, qsizetype begin, qsizetype end, const quint64* hashes);

    // How many items fall into part; valid once every piece is grouped.
    qsizetype members(qsizetype part) const;
    // Calls onItem(item, later, farther) for every item of part in the order of their numbers;
    // later and farther are items of the same part some places and twice as many further on
    // (or -1), for a caller that fetches ahead the table slot of later and the hash of farther:
    // a part's items lie too far apart in a list of all hashes for the memory to guess.
    template <typename OnItem> void forEach(qsizetype part, OnItem&& onItem) const;

private:
    qsizetype m_pieces = 0;
    UninitializedVector<quint32> m_order; // each piece's items, part by part
    // For piece k, its items of part p are m_order[m_bounds[k * (Count + 1) + p], ... + p + 1).
    UninitializedVector<quint32> m_bounds;
};

template <typename OnItem> void PartsByHash::forEach(qsizetype part, OnItem&& onItem) const
{
    constexpr qsizetype Ahead = 16;
    const quint32* order = m_order.data();
    for (qsizetype k = 0; k < m_pieces; ++k) {
        const quint32* bounds = m_bounds.data() + k * (Count + 1);
        const qsizetype begin = bounds[part], end = bounds[part + 1];
        for (qsizetype i = begin; i < end; ++i)
            onItem(order[i], i + Ahead < end ? qint64(order[i + Ahead]) : qint64(-1),
                   i + 2 * Ahead < end ? qint64(order[i + 2 * Ahead]) : qint64(-1));
    }
}

} // namespace veritan
