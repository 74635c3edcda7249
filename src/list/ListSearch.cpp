#include "list/ListSearch.h"

#include "core/Parallel.h"
#include "core/WorkPieces.h"
#include "io/Cp1251.h"
#include "list/RecordCells.h"
#include "register/DocumentRecord.h"

#include <cstring>
#include <vector>

namespace veritan {
namespace {

// Whether a line contains lowerNeedle in lower case. The first byte is found with memchr for
// each of its cases, so most of the line is skipped at memory speed.
class LineFilter
{
public:
    explicit LineFilter(QByteArrayView lowerNeedle) : m_needle(lowerNeedle)
    {
        for (int b = 0; b < 256; ++b)
            if (cp1251::toLower(uchar(b)) == uchar(lowerNeedle.front()))
                m_firstBytes.append(char(b));
    }
    bool contains(QByteArrayView line) const
    {
        const qsizetype n = m_needle.size();
        if (line.size() < n)
            return false;
        for (const char first : m_firstBytes) {
            const char* begin = line.data();
            const char* end = begin + line.size() - n + 1;
            for (const char* p = begin; p < end;) {
                p = static_cast<const char*>(std::memchr(p, first, size_t(end - p)));
                if (!p)
                    break;
                if (cp1251::containsFolded(QByteArrayView(p, n), m_needle))
                    return true;
                ++p;
            }
        }
        return false;
    }

private:
    QByteArrayView m_needle;
    QByteArray m_firstBytes;
};

} // namespace

std::optional<QByteArray> searchNeedle(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    bool ok = true;
    const QByteArray encoded = cp1251::encode(text, &ok);
    if (!ok)
        return std::nullopt;
    return cp1251::toLower(encoded);
}

std::optional<SearchHit> findInRows(const QList<QByteArray>& lines, const RecordCells& cells,
                                    std::span<const quint32> displayOrder,
                                    std::span<const int> columns, QByteArrayView lowerNeedle,
                                    qsizetype from, qsizetype to, const std::atomic<bool>* stop)
{
    if (lowerNeedle.isEmpty())
        return std::nullopt;
    // Unless a name shown in place of a stored text holds the needle, a row can match only
    // where its line does: one pass over the line rules out most rows.
    bool namesMayMatch = false;
    for (const int column : columns)
        namesMayMatch = namesMayMatch || cells.anyNameContains(column, lowerNeedle);
    const LineFilter filter(lowerNeedle);
    const qsizetype rows = qsizetype(displayOrder.size());
    const qsizetype first = qMax<qsizetype>(from, 0);
    const qsizetype end = to < 0 ? rows : qMin(to, rows);
    if (first >= end)
        return std::nullopt;
    // The rows are cut into pieces looked through on every core; a piece stops at a row beyond
    // the earliest hit found so far, so the hit is the first one in display order.
    const Pieces pieces(end - first, ListTextPieces);
    std::atomic<qsizetype> earliest{end};
    std::vector<std::optional<SearchHit>> hits(size_t(pieces.count()));
    runParallel(pieces.count(), [&](qsizetype piece) {
        const qsizetype pieceEnd = first + pieces.end(piece);
        for (qsizetype row = first + pieces.begin(piece); row < pieceEnd; ++row) {
            if ((row & 1023) == 0 && ((stop && stop->load(std::memory_order_relaxed)) ||
                                      row > earliest.load(std::memory_order_relaxed)))
                return;
            const quint32 record = displayOrder[size_t(row)];
            if (record >= quint32(lines.size()))
                continue;
            if (!namesMayMatch && !filter.contains(lines.at(record)))
                continue;
            // One split per row; the cells are views into the line or into the classifier names.
            const RecordFieldViews fields = splitRecordViews(lines.at(record));
            for (const int column : columns)
                if (cp1251::containsFolded(cells.cell(fields, column), lowerNeedle)) {
                    hits[size_t(piece)] = SearchHit{row, column};
                    qsizetype seen = earliest.load();
                    while (row < seen && !earliest.compare_exchange_weak(seen, row)) {
                    }
                    return;
                }
        }
    });
    if (stop && stop->load())
        return std::nullopt;
    for (const std::optional<SearchHit>& hit : hits)
        if (hit)
            return hit;
    return std::nullopt;
}

std::optional<SearchHit> findAround(const QList<QByteArray>& lines, const RecordCells& cells,
                                    std::span<const quint32> displayOrder,
                                    std::span<const int> columns, QByteArrayView lowerNeedle,
                                    qsizetype from, const std::atomic<bool>* stop)
{
    if (const auto hit =
            findInRows(lines, cells, displayOrder, columns, lowerNeedle, from, -1, stop))
        return hit;
    // The rows from the position on hold none: once more from the first row up to there.
    const qsizetype rows = qsizetype(displayOrder.size());
    return findInRows(lines, cells, displayOrder, columns, lowerNeedle, 0,
                      qBound<qsizetype>(0, from, rows), stop);
}

std::optional<SearchHit> ListSearch::next(const QString& text, const QList<QByteArray>& lines,
                                          const RecordCells& cells,
                                          std::span<const quint32> displayOrder,
                                          std::span<const int> columns)
{
    const std::optional<QByteArray> needle = searchNeedle(text);
    std::optional<SearchHit> hit;
    if (needle)
        hit = findAround(lines, cells, displayOrder, columns, *needle, m_position);
    take(hit);
    return hit;
}

} // namespace veritan
