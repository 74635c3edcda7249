// Which merge-key hashes occur more than once among the records of all pieces of the sources,
// found on all cores: each piece sorts its hashes into partitions by their top bits, then the
// hashes of each partition, from every piece, are put into a small table of that partition,
// where a hash found already is a repeated one. No table is shared: the pieces hand in their
// hashes on threads of their own at once, and each partition is then searched on one thread,
// without locks.
#pragma once

#include <QtGlobal>

#include <array>
#include <vector>

namespace veritan {

class RepeatedKeyHashes
{
public:
    // Forgets everything and makes room for the hashes of pieces pieces.
    void reset(qsizetype pieces);
    // The hashes of one piece; safe on several threads at once, each for a piece of its own.
    void setPiece(qsizetype piece, const std::vector<quint64>& hashes);
    // Once every piece is set: finds the hashes that occur more than once, and lets the hashes
    // of the pieces go.
    void find();

    bool any() const { return !m_repeated.empty(); }
    bool contains(quint64 hash) const;

private:
    static constexpr int PartitionBits = 8;
    static constexpr int Partitions = 1 << PartitionBits;
    static size_t partitionOf(quint64 hash) { return size_t(hash >> (64 - PartitionBits)); }

    struct PieceHashes
    {
        std::vector<quint64> hashes;                 // partition by partition
        std::array<quint32, Partitions + 1> begin{}; // where each partition begins in hashes
    };
    std::vector<PieceHashes> m_pieces;
    std::vector<quint64> m_repeated; // in ascending order
};

} // namespace veritan
