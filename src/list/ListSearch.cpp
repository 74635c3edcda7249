#include "list/ListSearch.h"

#include "list/RecordCells.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"

#include <cstring>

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
                                    qsizetype from)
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
    for (qsizetype row = qMax<qsizetype>(from, 0); row < rows; ++row) {
        const quint32 record = displayOrder[size_t(row)];
        if (record >= quint32(lines.size()))
            continue;
        if (!namesMayMatch && !filter.contains(lines.at(record)))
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
