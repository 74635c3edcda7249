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
    // The partitions hold disjoint ranges of hashes in ascending order, so their repeated
    // hashes put one after the other are in order too.
    std::vector<std::vector<quint64>> repeatedIn(Partitions);
    runParallel(Partitions, [&](qsizetype part) {
        std::vector<quint64> all;
        size_t total = 0;
        for (const PieceHashes& p : m_pieces)
            total += p.begin[size_t(part) + 1] - p.begin[size_t(part)];
        all.reserve(total);
        for (const PieceHashes& p : m_pieces)
            all.insert(all.end(), p.hashes.begin() + p.begin[size_t(part)],
                       p.hashes.begin() + p.begin[size_t(part) + 1]);
        std::sort(all.begin(), all.end());
        std::vector<quint64>& repeated = repeatedIn[size_t(part)];
        for (size_t k = 1; k < all.size(); ++k)
            if (all[k] == all[k - 1] && (repeated.empty() || repeated.back() != all[k]))
                repeated.push_back(all[k]);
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
