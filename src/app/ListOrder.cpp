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
    return cells.cellOfLine(lines.at(record), column);
}

// Texts of digits and full stops only (numbers, years, dates): every character has its own
// weight in the locale's order, below the digits for the stop, just as in byte order.
bool digitsAndStops(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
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

    // Distinct texts of the column, found by the hash of their bytes; the views point into the
    // lines and the classifier names, which stay unchanged while the order is computed.
    std::vector<quint32> distinctOf(n);
    std::vector<QByteArrayView> distinctTexts;
    {
        QHash<QByteArrayView, quint32> idOf;
        for (size_t i = 0; i < n; ++i) {
            const QByteArrayView text = cells.cellOfLine(lines.at(qsizetype(i)), column);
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
    if (std::all_of(distinctTexts.begin(), distinctTexts.end(), digitsAndStops)) {
        // Numbers and dates: the locale orders them as their bytes.
        std::sort(byText.begin(), byText.end(),
                  [&](quint32 a, quint32 b) { return distinctTexts[a] < distinctTexts[b]; });
        for (size_t k = 0; k < distinct; ++k)
            rankOf[byText[k]] = quint32(k);
        rank = distinct > 0 ? quint32(distinct - 1) : 0;
    } else {
        QList<QString> texts;
        texts.reserve(qsizetype(distinct));
        for (const QByteArrayView text : distinctTexts)
            texts.append(cp1251::decode(text));
        const QCollator collator = listCollator();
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
