#include "merge/RepeatedKeyHashes.h"

#include "core/Parallel.h"

#include <algorithm>

namespace veritan {

void RepeatedKeyHashes::reset(qsizetype pieces)
{
    m_pieces.clear();
    m_pieces.resize(size_t(pieces));
    m_repeated.clear();
}

void RepeatedKeyHashes::setPiece(qsizetype piece, const std::vector<quint64>& hashes)
{
    // Sorted apart and moved in at the end, as the pieces lie side by side.
    PieceHashes out;
    std::array<quint32, Partitions + 1> next{};
    for (const quint64 h : hashes)
        ++next[partitionOf(h) + 1];
    for (size_t k = 1; k <= Partitions; ++k)
        next[k] += next[k - 1];
    out.begin = next;
    out.hashes.resize(hashes.size());
    for (const quint64 h : hashes)
        out.hashes[next[partitionOf(h)]++] = h;
    m_pieces[size_t(piece)] = std::move(out);
}

void RepeatedKeyHashes::find()
{
    // Each partition's hashes go into a table of their own, open addressing by the low bits,
    // which is small enough to stay in the thread's caches: a hash met again is repeated. That
    // costs one look a hash, where sorting the partition cost a dozen comparisons. The
    // partitions hold disjoint ranges of hashes in ascending order, so their repeated hashes,
    // each partition's put in order, are in order one after the other too.
    std::vector<std::vector<quint64>> repeatedIn(Partitions);
    runParallel(Partitions, [&](qsizetype part) {
        size_t total = 0;
        for (const PieceHashes& p : m_pieces)
            total += p.begin[size_t(part) + 1] - p.begin[size_t(part)];
        if (total < 2)
            return;
        size_t slots = 16;
        while (slots < 2 * total)
            slots *= 2;
        const size_t mask = slots - 1;
        // 0 marks a free slot; the hash 0 itself is counted apart.
        std::vector<quint64> table(slots, 0);
        size_t zeros = 0;
        std::vector<quint64>& repeated = repeatedIn[size_t(part)];
        for (const PieceHashes& p : m_pieces)
            for (quint32 k = p.begin[size_t(part)]; k < p.begin[size_t(part) + 1]; ++k) {
                const quint64 h = p.hashes[k];
                if (h == 0) {
                    if (++zeros == 2)
                        repeated.push_back(0);
                    continue;
                }
                size_t slot = size_t(h) & mask;
                while (table[slot] != 0 && table[slot] != h)
                    slot = (slot + 1) & mask;
                if (table[slot] == h)
                    repeated.push_back(h);
                else
                    table[slot] = h;
            }
        // A hash met three times was put down twice.
        std::sort(repeated.begin(), repeated.end());
        repeated.erase(std::unique(repeated.begin(), repeated.end()), repeated.end());
    });
    m_pieces = {};
    m_repeated.clear();
    for (const std::vector<quint64>& r : repeatedIn)
        m_repeated.insert(m_repeated.end(), r.begin(), r.end());
}

bool RepeatedKeyHashes::contains(quint64 hash) const
{
    return std::binary_search(m_repeated.begin(), m_repeated.end(), hash);
}

} // namespace veritan
