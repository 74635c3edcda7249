#include "list/ListOrder.h"

#include "list/CharacterOrder.h"
#include "list/ParallelSort.h"
#include "list/RecordCells.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>
#include <optional>
#include <span>
#include <utility>

namespace veritan {
namespace {

// Above this many distinct texts, sort keys are built once instead of collating every compare.
constexpr size_t SortKeyThreshold = 64;

QByteArrayView cellOf(const QList<QByteArray>& lines, const RecordCells& cells, quint32 record,
                      int column)
{
    return cells.cellOfLine(lines.at(record), column);
}

// Texts of digits and full stops only (numbers, years, dates): every character has its own
// weight in the locale's order, below the digits for the stop, just as in byte order.
bool digitsAndStops(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Whether the first few thousand texts are mostly different ones: a column of many distinct
// texts is sorted by keys of its texts first, one of few is better served by their hash.
bool mostlyDistinct(std::span<const QByteArrayView> texts)
{
    const size_t sample = std::min<size_t>(texts.size(), 4096);
    QSet<QByteArrayView> seen;
    for (size_t i = 0; i < sample; ++i)
        seen.insert(texts[i]);
    return size_t(seen.size()) * 8 > sample;
}

// The records of the keys, in the keys' order.
void recordsOfKeys(const UninitializedVector<ByteKey>& keys, std::vector<quint32>& records)
{
    forPieces(keys.size(), ListCopyPieces, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k)
            records[k] = keys[k].record;
    });
}

// Sorts the records by their texts in byte order, equal texts in register order.
std::vector<quint32> sortByBytes(std::span<const QByteArrayView> texts, bool shortTexts,
                                 Qt::SortOrder order)
{
    const bool ascending = order == Qt::AscendingOrder;
    std::vector<quint32> records(texts.size());
    if (shortTexts) {
        UninitializedVector<ByteKey> keys(texts.size());
        forPieces(texts.size(), ListCopyPieces, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                keys[i] = byteKeyOf(texts[i], quint32(i));
        });
        sortByteKeys(keys, ascending);
        recordsOfKeys(keys, records);
        return records;
    }
    std::iota(records.begin(), records.end(), quint32(0));
    parallelSort(records, [&](quint32 a, quint32 b) {
        const int c = texts[a].compare(texts[b]);
        if (c != 0)
            return ascending ? c < 0 : c > 0;
        return a < b;
    });
    return records;
}

// The distinct texts of a column and, for every record, the index of its text among them.
struct DistinctTexts
{
    UninitializedVector<quint32> of;
    std::vector<QByteArrayView> texts;
};

// From keys sorted by text: equal neighbours share a text.
DistinctTexts distinctOfSorted(const UninitializedVector<ByteKey>& keys,
                               std::span<const QByteArrayView> cellTexts)
{
    DistinctTexts d;
    d.of.resize(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        if (k == 0 || !keys[k].sameText(keys[k - 1]))
            d.texts.push_back(cellTexts[keys[k].record]);
        d.of[keys[k].record] = quint32(d.texts.size() - 1);
    }
    return d;
}

// By the hash of their bytes: each piece of the records finds its own texts, which are then
// numbered in order of their first record.
DistinctTexts distinctByHash(std::span<const QByteArrayView> cellTexts)
{
    const size_t n = cellTexts.size();
    DistinctTexts d;
    d.of.resize(n);
    const Pieces cut(qsizetype(n), ListTextPieces);
    const qsizetype pieces = cut.count();
    const auto bound = [&](qsizetype p) { return size_t(cut.begin(p)); };
    std::vector<std::vector<QByteArrayView>> pieceTexts(static_cast<size_t>(pieces));
    runParallel(pieces, [&](qsizetype p) {
        QHash<QByteArrayView, quint32> idOf;
        std::vector<QByteArrayView>& own = pieceTexts[size_t(p)];
        for (size_t i = bound(p); i < bound(p + 1); ++i) {
            const auto it = idOf.constFind(cellTexts[i]);
            if (it != idOf.cend()) {
                d.of[i] = *it;
                continue;
            }
            idOf.insert(cellTexts[i], quint32(own.size()));
            d.of[i] = quint32(own.size());
            own.push_back(cellTexts[i]);
        }
    });
    std::vector<std::vector<quint32>> globalOf(static_cast<size_t>(pieces));
    QHash<QByteArrayView, quint32> idOf;
    for (size_t p = 0; p < size_t(pieces); ++p)
        for (const QByteArrayView text : pieceTexts[p]) {
            const auto it = idOf.constFind(text);
            if (it != idOf.cend()) {
                globalOf[p].push_back(*it);
                continue;
            }
            idOf.insert(text, quint32(d.texts.size()));
            globalOf[p].push_back(quint32(d.texts.size()));
            d.texts.push_back(text);
        }
    runParallel(pieces, [&](qsizetype p) {
        const std::vector<quint32>& global = globalOf[size_t(p)];
        for (size_t i = bound(p); i < bound(p + 1); ++i)
            d.of[i] = global[d.of[i]];
    });
    return d;
}

// The rank of each distinct text in byte order (descending when asked). Sets top to the
// highest rank.
std::vector<quint32> byteRanks(const std::vector<QByteArrayView>& distinctTexts,
                               Qt::SortOrder order, quint32& top)
{
    const size_t distinct = distinctTexts.size();
    std::vector<quint32> byText(distinct);
    std::iota(byText.begin(), byText.end(), quint32(0));
    std::sort(byText.begin(), byText.end(),
              [&](quint32 a, quint32 b) { return distinctTexts[a] < distinctTexts[b]; });
    std::vector<quint32> rankOf(distinct);
    const bool ascending = order == Qt::AscendingOrder;
    for (size_t k = 0; k < distinct; ++k)
        rankOf[byText[k]] = quint32(ascending ? k : distinct - 1 - k);
    top = quint32(distinct - 1);
    return rankOf;
}

// The rank of each distinct text in the locale's order (descending when asked); texts the
// locale holds equal share a rank. Sets top to the highest rank.
std::vector<quint32> collationRanks(const std::vector<QByteArrayView>& distinctTexts,
                                    Qt::SortOrder order, quint32& top)
{
    const size_t distinct = distinctTexts.size();
    std::vector<quint32> byText(distinct);
    std::iota(byText.begin(), byText.end(), quint32(0));
    std::vector<quint32> rankOf(distinct);
    quint32 rank = 0;
    QList<QString> texts(static_cast<qsizetype>(distinct));
    QString* decoded = texts.data();
    forPieces(distinct, ListTextPieces, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k)
            decoded[k] = cp1251::decode(distinctTexts[k]);
    });
    const QCollator collator = listCollator();
    if (distinct > SortKeyThreshold) {
        // The keys are built on the worker threads, each piece with a collator of its own.
        std::vector<std::optional<QCollatorSortKey>> built(distinct);
        forPieces(distinct, CollationKeyPieces, [&](size_t begin, size_t end) {
            const QCollator own = listCollator();
            for (size_t k = begin; k < end; ++k)
                built[k] = own.sortKey(texts.at(qsizetype(k)));
        });
        std::vector<QCollatorSortKey> keys;
        keys.reserve(distinct);
        for (auto& key : built)
            keys.push_back(std::move(*key));
        parallelSort(byText, [&](quint32 a, quint32 b) {
            const int c = keys[a].compare(keys[b]);
            return c != 0 ? c < 0 : a < b;
        });
        for (size_t k = 0; k < distinct; ++k) {
            if (k > 0 && keys[byText[k - 1]].compare(keys[byText[k]]) != 0)
                ++rank;
            rankOf[byText[k]] = rank;
        }
    } else {
        std::sort(byText.begin(), byText.end(), [&](quint32 a, quint32 b) {
            return collator.compare(texts.at(a), texts.at(b)) < 0;
        });
        for (size_t k = 0; k < distinct; ++k) {
            if (k > 0 && collator.compare(texts.at(byText[k - 1]), texts.at(byText[k])) != 0)
                ++rank;
            rankOf[byText[k]] = rank;
        }
    }
    if (order == Qt::DescendingOrder)
        for (quint32& r : rankOf)
            r = rank - r;
    top = rank;
    return rankOf;
}

// The records ordered by the rank of their text, equal ranks in register order. Few ranks: a
// counting sort, each piece of the records counted and placed apart; many: a sort of rank and
// record packed into one number.
std::vector<quint32> recordsByRank(const DistinctTexts& d, const std::vector<quint32>& rankOf,
                                   quint32 top)
{
    const size_t n = d.of.size();
    const size_t ranks = size_t(top) + 1;
    std::vector<quint32> result(n);
    const Pieces cut(qsizetype(n), ListTextPieces);
    const qsizetype pieces = cut.count();
    const auto bound = [&](qsizetype p) { return size_t(cut.begin(p)); };
    if (ranks * size_t(pieces) > n) {
        UninitializedVector<quint64> packed(n);
        forPieces(n, ListCopyPieces, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                packed[i] = quint64(rankOf[d.of[i]]) << 32 | i;
        });
        parallelSort(packed, std::less<quint64>());
        forPieces(n, ListCopyPieces, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k)
                result[k] = quint32(packed[k]);
        });
        return result;
    }
    // next[p * ranks + r]: where the next record of rank r from piece p goes.
    std::vector<size_t> next(size_t(pieces) * ranks, 0);
    runParallel(pieces, [&](qsizetype p) {
        size_t* count = next.data() + size_t(p) * ranks;
        for (size_t i = bound(p); i < bound(p + 1); ++i)
            ++count[rankOf[d.of[i]]];
    });
    size_t position = 0;
    for (size_t r = 0; r < ranks; ++r)
        for (size_t p = 0; p < size_t(pieces); ++p)
            position += std::exchange(next[p * ranks + r], position);
    runParallel(pieces, [&](qsizetype p) {
        size_t* place = next.data() + size_t(p) * ranks;
        for (size_t i = bound(p); i < bound(p + 1); ++i)
            result[place[rankOf[d.of[i]]]++] = quint32(i);
    });
    return result;
}

} // namespace

QCollator listCollator()
{
    return QCollator(QLocale(QLocale::Russian, QLocale::Russia));
}

std::vector<quint32> sortedRecords(const QList<QByteArray>& lines, const RecordCells& cells,
                                   int column, Qt::SortOrder order)
{
    const size_t n = size_t(lines.size());
    if (n < 2 || column < 0 || column >= FieldCount) {
        std::vector<quint32> result(n);
        std::iota(result.begin(), result.end(), quint32(0));
        return result;
    }

    // The cell of every record, on the worker threads; the views point into the lines and the
    // classifier names, which stay unchanged while the order is computed.
    UninitializedVector<QByteArrayView> cellTexts(n);
    std::atomic<bool> bytewise{true}, shortTexts{true};
    const Pieces pieces(qsizetype(n), ListTextPieces);
    runParallel(pieces.count(), [&](qsizetype p) {
        bool allDigits = true;
        qsizetype longest = 0;
        for (size_t i = size_t(pieces.begin(p)); i < size_t(pieces.end(p)); ++i) {
            cellTexts[i] = cells.cellOfLine(lines.at(qsizetype(i)), column);
            allDigits = allDigits && digitsAndStops(cellTexts[i]);
            longest = std::max(longest, cellTexts[i].size());
        }
        if (!allDigits)
            bytewise = false;
        if (longest > 16)
            shortTexts = false;
    });
    const bool manyDistinct = mostlyDistinct(cellTexts);
    if (bytewise && manyDistinct) {
        // Numbers and dates: the locale orders them as their bytes.
        return sortByBytes(cellTexts, shortTexts, order);
    }

    // Short texts of many distinct ones: ordered through the places of their characters when
    // the collator agrees, else these keys at least group the equal texts. Longer texts (few
    // distinct names, mostly) are grouped by the hash of their bytes.
    DistinctTexts distinct;
    if (shortTexts && manyDistinct) {
        const CharacterOrder byCharacters = sortByCharacterOrder(cellTexts, order);
        if (byCharacters.collatorOrder) {
            std::vector<quint32> result(n);
            recordsOfKeys(byCharacters.keys, result);
            return result;
        }
        distinct = distinctOfSorted(byCharacters.keys, cellTexts);
    } else {
        distinct = distinctByHash(cellTexts);
    }
    if (bytewise) {
        // Few numbers or dates (years, mostly): their bytes give the locale's order.
        quint32 top = 0;
        const std::vector<quint32> rankOf = byteRanks(distinct.texts, order, top);
        return recordsByRank(distinct, rankOf, top);
    }

    // Only the distinct texts are collated.
    quint32 top = 0;
    const std::vector<quint32> rankOf = collationRanks(distinct.texts, order, top);
    return recordsByRank(distinct, rankOf, top);
}

qsizetype insertionRow(const QList<QByteArray>& lines, const RecordCells& cells,
                       std::span<const quint32> rows, int column, Qt::SortOrder order,
                       quint32 record)
{
    if (column < 0 || column >= FieldCount)
        return qsizetype(rows.size());
    const QCollator collator = listCollator();
    const QString text = cp1251::decode(cellOf(lines, cells, record, column));
    // First row that comes after record: the same rule as sortedRecords, ties by register order.
    const auto it = std::upper_bound(rows.begin(), rows.end(), record, [&](quint32, quint32 row) {
        const int c = collator.compare(text, cp1251::decode(cellOf(lines, cells, row, column)));
        if (c != 0)
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        return record < row;
    });
    return qsizetype(it - rows.begin());
}

} // namespace veritan
