/*
 * Finds text in the displayed rows by encoding it once to lower-case Windows-1251 and looking for
 * those bytes in each cell. ListSearch::next resumes at m_position, the row after the last hit,
 * and goes back to the top when nothing is found from there on.
 */
#include "app/ListSearch.h"

#include "app/RecordCells.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"

namespace veritan {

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
                                    qsizetype from)
{
    if (lowerNeedle.isEmpty())
        return std::nullopt;
    const qsizetype rows = qsizetype(displayOrder.size());
    // from counts rows on display, not record indices; a negative one starts at the top.
    for (qsizetype row = qMax<qsizetype>(from, 0); row < rows; ++row) {
        const quint32 record = displayOrder[size_t(row)];
        // An order that names a record past the end of lines is skipped, not read out of range.
        if (record >= quint32(lines.size()))
            continue;
        // One split per row; the cells are views into the line or into the classifier names.
        const RecordFieldViews fields = splitRecordViews(lines.at(record));
        for (const int column : columns)
            if (cp1251::containsFolded(cells.cell(fields, column), lowerNeedle))
                return SearchHit{row, column};
    }
    return std::nullopt;
}

std::optional<SearchHit> ListSearch::next(const QString& text, const QList<QByteArray>& lines,
                                          const RecordCells& cells,
                                          std::span<const quint32> displayOrder,
                                          std::span<const int> columns)
{
    const std::optional<QByteArray> needle = searchNeedle(text);
    std::optional<SearchHit> hit;
    if (needle)
        hit = findInRows(lines, cells, displayOrder, columns, *needle, m_position);
    // After a hit in the last of 5 rows m_position is 5, so this search finds nothing below and
    // rescans from row 0, where a sole match is found again.
    if (!hit) {
        m_position = 0;
        if (needle)
            hit = findInRows(lines, cells, displayOrder, columns, *needle, 0);
    }
    if (hit)
        m_position = hit->row + 1;
    return hit;
}

} // namespace veritan
