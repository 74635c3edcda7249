#include "app/ListOrder.h"

#include "app/RecordCells.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace veritan {
namespace {

// Above this many distinct texts, sort keys are built once instead of collating every compare.
constexpr size_t SortKeyThreshold = 64;

QByteArrayView cellOf(const QList<QByteArray>& lines, const RecordCells& cells, quint32 record,
                      int column)
{
    return cells.cell(splitRecordViews(lines.at(record)), column);
}

struct HashedCell
{
    size_t hash;
    quint32 record;
};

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

    // Distinct texts of the column, found through the hash of their bytes.
    std::vector<HashedCell> hashed(n);
    for (size_t i = 0; i < n; ++i)
        hashed[i] = {qHash(cellOf(lines, cells, quint32(i), column)), quint32(i)};
    std::sort(hashed.begin(), hashed.end(), [](const HashedCell& a, const HashedCell& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.record < b.record;
    });
    std::vector<quint32> distinctOf(n);
    std::vector<quint32> representative; // a record of each distinct text
    for (size_t i = 0; i < n;) {
        size_t j = i;
        const size_t firstOfRun = representative.size();
        for (; j < n && hashed[j].hash == hashed[i].hash; ++j) {
            const QByteArrayView text = cellOf(lines, cells, hashed[j].record, column);
            size_t d = firstOfRun;
            while (d < representative.size() &&
                   cellOf(lines, cells, representative[d], column) != text)
                ++d;
            if (d == representative.size())
                representative.push_back(hashed[j].record);
            distinctOf[hashed[j].record] = quint32(d);
        }
        i = j;
    }
    hashed = {};

    // Only the distinct texts are collated; texts the locale holds equal share a rank.
    const size_t distinct = representative.size();
    QList<QString> texts;
    texts.reserve(qsizetype(distinct));
    for (const quint32 record : representative)
        texts.append(cp1251::decode(cellOf(lines, cells, record, column)));
    const QCollator collator = listCollator();
    std::vector<quint32> byText(distinct);
    std::iota(byText.begin(), byText.end(), quint32(0));
    std::vector<quint32> rankOf(distinct);
    quint32 rank = 0;
    if (distinct > SortKeyThreshold) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(distinct);
        for (const QString& t : texts)
            keys.push_back(collator.sortKey(t));
        std::sort(byText.begin(), byText.end(),
                  [&](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; });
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
