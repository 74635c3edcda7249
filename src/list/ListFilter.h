// The filter of the document list: a text looked for in one column or in every visible one
// (letter case ignored, as the search ignores it), a year of issue, a document type, a level and
// an institution, and the records with findings of the record check only. What it lets through
// is worked out on the worker threads, one answer per record, and then taken in display order.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace veritan {

class RecordCells;

// A stored field value to match exactly (a type, level or institution number as the record
// holds it), with the text the list shows for it.
struct FilterChoice
{
    QByteArray value;
    QString shown;

    bool operator==(const FilterChoice& other) const { return value == other.value; }
};

struct ListFilter
{
    QString text;
    int column = -1;         // the column the text is looked for in; -1: every visible column
    std::optional<int> year; // of the date of issue
    std::optional<FilterChoice> docType, level, school;
    bool onlyWithFindings = false;

    bool isActive() const;
    // What the filter keeps, for the printout's heading and the status bar:
    // "«Иван» в столбце «Имя»; год выдачи 2005; только записи с замечаниями".
    QString description() const;
};

// Whether one record passes a filter. Built for the cells' names, the visible columns and, for
// onlyWithFindings, one mark per record (a record past the marks counts as marked: it was added
// since the last check, which will tell).
class FilterMatcher
{
public:
    FilterMatcher(const ListFilter& filter, const RecordCells& cells,
                  std::span<const int> visibleColumns, std::span<const quint8> marks);

    bool matches(quint32 record, QByteArrayView line) const;

private:
    const ListFilter& m_filter;
    const RecordCells& m_cells;
    std::vector<int> m_columns; // where the text is looked for
    std::optional<QByteArray> m_needle;
    bool m_textMatchesNothing = false; // a text no cell can hold
    bool m_namesMayMatch = false;      // a name shown for a stored value holds the text
    std::span<const quint8> m_marks;
};

// The rows of displayOrder, in its order, whose records pass.
std::vector<quint32> filteredRows(const QList<QByteArray>& lines,
                                  std::span<const quint32> displayOrder,
                                  const FilterMatcher& matcher);

// The values a filter can choose among: those the register holds, in order (years and stored
// numbers by value), at most MaxChoices of each kind.
struct FilterChoices
{
    static constexpr int MaxChoices = 500;
    std::vector<int> years;
    QList<FilterChoice> docTypes, levels, schools;
};

FilterChoices filterChoices(const QList<QByteArray>& lines, const RecordCells& cells);

} // namespace veritan
