// The filter of the document list: a text looked for in one column or in every visible one
// (letter case ignored, as the search ignores it), a year of issue, a document type, a level and
// an institution, and the records with findings of the record check only. What it lets through
// is worked out on the worker threads, one answer per record, and then taken in display order.
#pragma once

#include "list/RecordCells.h"
#include "register/DocumentRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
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
    // Whether every record this filter keeps is kept by earlier as well (the same settings, a
    // text that holds the earlier one), over the same columns.
    bool narrows(const ListFilter& earlier) const;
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
    // Whether a cell of the columns holds the text (one pass over the line).
    bool textMatches(QByteArrayView line) const;

    const ListFilter& m_filter;
    const RecordCells& m_cells;
    std::vector<int> m_columns;                // where the text is looked for
    std::array<bool, FieldCount> m_lookedIn{}; // the same, by field
    std::vector<int> m_namedColumns;           // those of them that show names for stored numbers
    bool m_anyChoice = false;                  // a year, type, level or institution is chosen
    std::optional<QByteArray> m_needle;
    RecordCells::NamesContaining m_names; // which names hold the text
    std::array<bool, 256> m_stops{};      // the bytes the pass looks at: separator, first letter
    bool m_textMatchesNothing = false;    // a text no cell can hold
    bool m_namesMayMatch = false;         // a name shown for a stored value holds the text
    std::span<const quint8> m_marks;
};

// The rows of displayOrder, in its order, whose records pass. displayOrder may hold all records
// or only some (the rows a filter kept before it was narrowed).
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

// A walk whose stopped is set meanwhile ends early, its choices incomplete.
FilterChoices filterChoices(const QList<QByteArray>& lines, const RecordCells& cells,
                            const std::atomic<bool>* stopped = nullptr);

} // namespace veritan
