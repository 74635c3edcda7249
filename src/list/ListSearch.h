// The search of the document list: the text of the search box is looked for, in lower case, in
// the visible cells of the rows in display order, starting at the row after the last hit and
// going round once to the first row.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <atomic>
#include <optional>
#include <span>

namespace veritan {

class RecordCells;

struct SearchHit
{
    qsizetype row; // position in display order
    int column;    // the first visible column that holds the text
};

// The needle as the cells are compared with it: Windows-1251 in lower case. std::nullopt when
// the text is empty or holds a character the code page lacks, since no cell can contain it.
std::optional<QByteArray> searchNeedle(const QString& text);

// The first row in [from, to) (in display order; to -1: the last row) with a visible cell that
// contains lowerNeedle. displayOrder maps each row to its record in lines; columns are the
// visible column indices in index order. The rows are looked through on every core. When stop
// is given and becomes true, the search ends soon after with no hit.
std::optional<SearchHit> findInRows(const QList<QByteArray>& lines, const RecordCells& cells,
                                    std::span<const quint32> displayOrder,
                                    std::span<const int> columns, QByteArrayView lowerNeedle,
                                    qsizetype from, qsizetype to = -1,
                                    const std::atomic<bool>* stop = nullptr);

// The search ListSearch::next makes from position from: the rows from there on, then, on a
// miss, once more from the first row.
std::optional<SearchHit> findAround(const QList<QByteArray>& lines, const RecordCells& cells,
                                    std::span<const quint32> displayOrder,
                                    std::span<const int> columns, QByteArrayView lowerNeedle,
                                    qsizetype from, const std::atomic<bool>* stop = nullptr);

class ListSearch
{
public:
    // Searches from the current position; a miss to the end starts once more from the first
    // row. A hit moves the position behind the found row; a second miss leaves it at 0.
    std::optional<SearchHit> next(const QString& text, const QList<QByteArray>& lines,
                                  const RecordCells& cells, std::span<const quint32> displayOrder,
                                  std::span<const int> columns);
    // The outcome of the same search made elsewhere (findAround from position()): moves the
    // position as next does.
    void take(const std::optional<SearchHit>& hit) { m_position = hit ? hit->row + 1 : 0; }

    qsizetype position() const { return m_position; }
    void setPosition(qsizetype position) { m_position = position; }

private:
    qsizetype m_position = 0; // SearchPosition: survives redraws, new, open and close
};

} // namespace veritan
