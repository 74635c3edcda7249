/*
 * Sorts each piece's item numbers by hash part into that piece's own stretch of one shared order
 * array; prepare must come first, then group for each piece, then the reading calls.
 */
#include "core/PartsByHash.h"

namespace veritan {

void PartsByHash::prepare(qsizetype items, qsizetype pieces)
{
    m_pieces = pieces;
    m_order.resize(size_t(items));
    m_bounds.resize(size_t(pieces * (Count + 1)));
}

void PartsByHash::group(qsizetype piece, qsizetype begin, qsizetype end, const quint64* hashes)
{
    // A counting sort of the piece by part: the counts, their running sums, then the items.
    quint32* bounds = m_bounds.data() + piece * (Count + 1);
    qsizetype next[Count] = {};
    for (qsizetype i = begin; i < end; ++i)
        ++next[partOf(hashes[i])];
    // Positions start at begin, not 0, so that the bounds index the whole order array: with begin
    // 100 and counts 3 and 2, the parts start at 100, 103 and 105.
    qsizetype at = begin;
    for (qsizetype p = 0; p < Count; ++p) {
        bounds[p] = quint32(at);
        at += next[p];
        next[p] = bounds[p];
    }
    bounds[Count] = quint32(at);
    quint32* order = m_order.data();
    for (qsizetype i = begin; i < end; ++i)
        order[next[partOf(hashes[i])]++] = quint32(i);
}

qsizetype PartsByHash::members(qsizetype part) const
{
    qsizetype n = 0;
    for (qsizetype k = 0; k < m_pieces; ++k) {
        const quint32* bounds = m_bounds.data() + k * (Count + 1);
        n += bounds[part + 1] - bounds[part];
    }
    return n;
}

} // namespace veritan
