#include "app/ListOrder.h"

#include "app/RecordCells.h"
#include "core/Parallel.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <bit>
#include <numeric>
#include <optional>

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

// Sorts items on the worker threads: pieces are sorted apart and then merged pairwise, round
// by round. before must be a strict total order, so the result is the same for any cut.
template <typename Item, typename Before> void parallelSort(std::vector<Item>& items, Before before)
{
    const size_t n = items.size();
    const size_t pieces =
        std::clamp<size_t>(n / 65536, 1, size_t(std::bit_ceil(unsigned(workerCount()))));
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

// A text of at most 16 bytes as two numbers that compare as the bytes do (no text here holds
// a NUL byte, so a shorter text comes first as in byte order), and its record.
struct ByteKey
{
    quint64 high = 0;
    quint64 low = 0;
    quint32 record = 0;
};

ByteKey byteKeyOf(QByteArrayView text, quint32 record)
{
    ByteKey key;
    key.record = record;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint64 b = uchar(text[i]);
        if (i < 8)
            key.high |= b << (8 * (7 - i));
        else
            key.low |= b << (8 * (15 - i));
    }
    return key;
}

// Whether the first few thousand texts are mostly different ones: a column of many distinct
// texts is sorted by its bytes first, one of few is better served by a hash of its texts.
bool mostlyDistinct(const std::vector<QByteArrayView>& texts)
{
    const size_t sample = std::min<size_t>(texts.size(), 4096);
    QSet<QByteArrayView> seen;
    for (size_t i = 0; i < sample; ++i)
        seen.insert(texts[i]);
    return size_t(seen.size()) * 8 > sample;
}

// Sorts the records by their texts in byte order, equal texts in register order.
void sortByBytes(std::vector<quint32>& records, const std::vector<QByteArrayView>& texts,
                 bool shortTexts, Qt::SortOrder order)
{
    const bool ascending = order == Qt::AscendingOrder;
    if (shortTexts) {
        std::vector<ByteKey> keys(records.size());
        runParallel(qsizetype(records.size() + 65535) / 65536, [&](qsizetype p) {
            const size_t end = std::min(records.size(), size_t(p + 1) * 65536);
            for (size_t i = size_t(p) * 65536; i < end; ++i)
                keys[i] = byteKeyOf(texts[i], quint32(i));
        });
        parallelSort(keys, [ascending](const ByteKey& a, const ByteKey& b) {
            if (a.high != b.high)
                return ascending == (a.high < b.high);
            if (a.low != b.low)
                return ascending == (a.low < b.low);
            return a.record < b.record;
        });
        for (size_t i = 0; i < keys.size(); ++i)
            records[i] = keys[i].record;
        return;
    }
    parallelSort(records, [&](quint32 a, quint32 b) {
        const int c = texts[a].compare(texts[b]);
        if (c != 0)
            return ascending ? c < 0 : c > 0;
        return a < b;
    });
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
    std::vector<quint32> result(n);
    std::iota(result.begin(), result.end(), quint32(0));
    if (n < 2 || column < 0 || column >= FieldCount)
        return result;

    // The cell of every record, on the worker threads; the views point into the lines and the
    // classifier names, which stay unchanged while the order is computed.
    std::vector<QByteArrayView> cellTexts(n);
    std::atomic<bool> bytewise{true}, shortTexts{true};
    const qsizetype pieces = qBound(qsizetype(1), qsizetype(n) / 16384, qsizetype(64));
    runParallel(pieces, [&](qsizetype p) {
        bool allDigits = true;
        qsizetype longest = 0;
        for (size_t i = n * size_t(p) / size_t(pieces); i < n * size_t(p + 1) / size_t(pieces);
             ++i) {
            cellTexts[i] = cells.cellOfLine(lines.at(qsizetype(i)), column);
            allDigits = allDigits && digitsAndStops(cellTexts[i]);
            longest = std::max(longest, cellTexts[i].size());
        }
        if (!allDigits)
            bytewise = false;
        if (longest > 16)
            shortTexts = false;
    });
    if (bytewise) {
        // Numbers and dates: the locale orders them as their bytes.
        sortByBytes(result, cellTexts, shortTexts, order);
        return result;
    }

    // Distinct texts of the column. Short texts: the records in byte order of their texts, in
    // which equal neighbours share an id; longer ones (few distinct names, mostly) by the hash of
    // their bytes.
    std::vector<quint32> distinctOf(n);
    std::vector<QByteArrayView> distinctTexts;
    if (shortTexts && mostlyDistinct(cellTexts)) {
        std::vector<quint32> byBytes(n);
        std::iota(byBytes.begin(), byBytes.end(), quint32(0));
        sortByBytes(byBytes, cellTexts, true, Qt::AscendingOrder);
        for (size_t k = 0; k < n; ++k) {
            const QByteArrayView text = cellTexts[byBytes[k]];
            if (k == 0 || text != distinctTexts.back())
                distinctTexts.push_back(text);
            distinctOf[byBytes[k]] = quint32(distinctTexts.size() - 1);
        }
    } else {
        QHash<QByteArrayView, quint32> idOf;
        for (size_t i = 0; i < n; ++i) {
            const QByteArrayView text = cellTexts[i];
            const auto it = idOf.constFind(text);
            if (it != idOf.cend()) {
                distinctOf[i] = *it;
                continue;
            }
            const auto id = quint32(distinctTexts.size());
            idOf.insert(text, id);
            distinctTexts.push_back(text);
            distinctOf[i] = id;
        }
    }

    // Only the distinct texts are collated; texts the locale holds equal share a rank.
    const size_t distinct = distinctTexts.size();
    std::vector<quint32> byText(distinct);
    std::iota(byText.begin(), byText.end(), quint32(0));
    std::vector<quint32> rankOf(distinct);
    quint32 rank = 0;
    {
        QList<QString> texts(static_cast<qsizetype>(distinct));
        QString* decoded = texts.data();
        runParallel(qsizetype(distinct + 16383) / 16384, [&](qsizetype p) {
            const size_t end = std::min(distinct, size_t(p + 1) * 16384);
            for (size_t k = size_t(p) * 16384; k < end; ++k)
                decoded[k] = cp1251::decode(distinctTexts[k]);
        });
        const QCollator collator = listCollator();
        if (distinct > SortKeyThreshold) {
            // The keys are built on the worker threads, each piece with a collator of its own.
            std::vector<std::optional<QCollatorSortKey>> built(distinct);
            const qsizetype keyPieces =
                qBound(qsizetype(1), qsizetype(distinct) / 4096, qsizetype(64));
            runParallel(keyPieces, [&](qsizetype p) {
                const QCollator own = listCollator();
                for (size_t k = distinct * size_t(p) / size_t(keyPieces);
                     k < distinct * size_t(p + 1) / size_t(keyPieces); ++k)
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
    }
    if (order == Qt::DescendingOrder)
        for (quint32& r : rankOf)
            r = rank - r;

    // Counting sort of the records by rank keeps register order among equal texts.
    std::vector<size_t> start(size_t(rank) + 2, 0);
    for (size_t i = 0; i < n; ++i)
        ++start[rankOf[distinctOf[i]] + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    for (size_t i = 0; i < n; ++i)
        result[start[rankOf[distinctOf[i]]]++] = quint32(i);
    return result;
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
