// Sorting on the worker threads for the document list: a merge sort of pieces, and texts of at
// most 16 bytes packed into two numbers that compare as the texts do.
#pragma once

#include "core/Parallel.h"
#include "core/UninitializedVector.h"
#include "core/WorkPieces.h"

#include <QByteArrayView>

#include <algorithm>
#include <utility>
#include <vector>

namespace veritan {

// Pieces are sorted apart and then merged pairwise, round by round. before must be a strict
// total order, so the result is the same for any cut.
template <typename Items, typename Before> void parallelSort(Items& items, Before before)
{
    const size_t n = items.size();
    const size_t pieces = std::max<size_t>(1, size_t(Pieces(qsizetype(n), ListSortPieces).count()));
    std::vector<size_t> bounds(pieces + 1);
    for (size_t p = 0; p <= pieces; ++p)
        bounds[p] = n * p / pieces;
    const auto at = [&](size_t k) { return items.begin() + qsizetype(bounds[k]); };
    runParallel(qsizetype(pieces),
                [&](qsizetype p) { std::sort(at(size_t(p)), at(size_t(p) + 1), before); });
    for (size_t width = 1; width < pieces; width *= 2) {
        const size_t pairs = (pieces + 2 * width - 1) / (2 * width);
        runParallel(qsizetype(pairs), [&](qsizetype k) {
            const size_t first = size_t(k) * 2 * width;
            const size_t middle = std::min(first + width, pieces);
            const size_t last = std::min(first + 2 * width, pieces);
            if (middle < last)
                std::inplace_merge(at(first), at(middle), at(last), before);
        });
    }
}

// Runs task(begin, end) over [0, n) cut into the pieces of size.
template <typename Task> void forPieces(size_t n, PieceSize size, Task task)
{
    const Pieces pieces(qsizetype(n), size);
    runParallel(pieces.count(),
                [&](qsizetype p) { task(size_t(pieces.begin(p)), size_t(pieces.end(p))); });
}

// A text of at most 16 bytes as two numbers that compare as the bytes do (no text here holds
// a NUL byte, so a shorter text comes first as in byte order), and its record.
struct ByteKey
{
    quint64 high = 0;
    quint64 low = 0;
    quint32 record = 0;

    bool sameText(const ByteKey& other) const { return high == other.high && low == other.low; }
};

// rank, when given, replaces every byte by its entry (none of them 0) before packing.
inline ByteKey byteKeyOf(QByteArrayView text, quint32 record, const quint8* rank = nullptr)
{
    ByteKey key;
    key.record = record;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint64 b = rank ? rank[uchar(text[i])] : uchar(text[i]);
        if (i < 8)
            key.high |= b << (8 * (7 - i));
        else
            key.low |= b << (8 * (15 - i));
    }
    return key;
}

// Keys in order of their texts, ascending or descending, equal texts in register order.
inline void sortByteKeys(UninitializedVector<ByteKey>& keys, bool ascending)
{
    parallelSort(keys, [ascending](const ByteKey& a, const ByteKey& b) {
        if (a.high != b.high)
            return ascending == (a.high < b.high);
        if (a.low != b.low)
            return ascending == (a.low < b.low);
        return a.record < b.record;
    });
}

} // namespace veritan
