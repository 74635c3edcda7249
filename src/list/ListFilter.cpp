#include "list/ListFilter.h"

#include "core/Parallel.h"
#include "core/WorkPieces.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "list/ListColumns.h"
#include "list/RecordCells.h"
#include "register/DocumentRecord.h"

#include <algorithm>
#include <functional>
#include <set>

namespace veritan {

bool ListFilter::isActive() const
{
    return !text.isEmpty() || year || docType || level || school || onlyWithFindings;
}

QString ListFilter::description() const
{
    QStringList parts;
    if (!text.isEmpty())
        parts.append(u'«' + text + u'»' +
                     (column < 0 ? QStringLiteral(" во всех столбцах")
                                 : QStringLiteral(" в столбце «") + columnCaption(column) + u'»'));
    if (year)
        parts.append(QStringLiteral("год выдачи ") + QString::number(*year));
    if (docType)
        parts.append(QStringLiteral("документ «") + docType->shown + u'»');
    if (level)
        parts.append(QStringLiteral("уровень «") + level->shown + u'»');
    if (school)
        parts.append(QStringLiteral("учебное заведение «") + school->shown + u'»');
    if (onlyWithFindings)
        parts.append(QStringLiteral("только записи с замечаниями"));
    return parts.join(QStringLiteral("; "));
}

FilterMatcher::FilterMatcher(const ListFilter& filter, const RecordCells& cells,
                             std::span<const int> visibleColumns, std::span<const quint8> marks)
    : m_filter(filter), m_cells(cells), m_marks(marks)
{
    if (filter.column >= 0)
        m_columns = {filter.column};
    else
        m_columns.assign(visibleColumns.begin(), visibleColumns.end());
    if (filter.text.isEmpty())
        return;
    bool encodable = true;
    const QByteArray encoded = cp1251::encode(filter.text, &encodable);
    // A character the code page lacks is in no cell.
    m_textMatchesNothing = !encodable;
    m_needle = cp1251::toLower(encoded);
    for (const int column : m_columns)
        m_namesMayMatch = m_namesMayMatch || cells.anyNameContains(column, *m_needle);
}

bool FilterMatcher::matches(quint32 record, QByteArrayView line) const
{
    if (m_filter.onlyWithFindings && record < m_marks.size() && !m_marks[record])
        return false;
    if (m_textMatchesNothing)
        return false;
    // Unless a name shown for a stored value holds the text, a cell holds it only where the
    // line does: one pass over the line settles most records.
    if (m_needle && !m_namesMayMatch && !cp1251::containsFolded(line, *m_needle))
        return false;
    const RecordFieldViews f = splitRecordViews(line);
    if (m_filter.year) {
        const QDate issued = parseDateText(f[IssueDate]);
        if (!issued.isValid() || issued.year() != *m_filter.year)
            return false;
    }
    if (m_filter.docType && f[DocType] != m_filter.docType->value)
        return false;
    if (m_filter.level && f[Level] != m_filter.level->value)
        return false;
    if (m_filter.school && f[School] != m_filter.school->value)
        return false;
    if (!m_needle)
        return true;
    for (const int column : m_columns)
        if (cp1251::containsFolded(m_cells.cell(f, column), *m_needle))
            return true;
    return false;
}

std::vector<quint32> filteredRows(const QList<QByteArray>& lines,
                                  std::span<const quint32> displayOrder,
                                  const FilterMatcher& matcher)
{
    // Worked out record by record, in the order of the lines, so that the threads read the
    // register's memory straight through; then taken in display order.
    const qsizetype n = lines.size();
    std::vector<quint8> passes(size_t(n), 0);
    const Pieces pieces(n, ListTextPieces);
    runParallel(pieces.count(), [&](qsizetype piece) {
        for (qsizetype i = pieces.begin(piece); i < pieces.end(piece); ++i)
            passes[size_t(i)] = matcher.matches(quint32(i), lines.at(i));
    });
    std::vector<quint32> rows;
    for (const quint32 record : displayOrder)
        if (record < quint32(n) && passes[record])
            rows.push_back(record);
    return rows;
}

namespace {

// The order of the choices: numbers by value, anything else after them by its bytes.
struct ChoiceOrder
{
    bool operator()(const QByteArray& a, const QByteArray& b) const
    {
        const auto na = parseInt(a), nb = parseInt(b);
        if (na && nb)
            return *na != *nb ? *na < *nb : a < b;
        if (na || nb)
            return bool(na);
        return a < b;
    }
};

// Keeps the first MaxChoices values in their order, whatever order they come in, so that the
// choices do not depend on how the records are cut into pieces.
template <typename T, typename Order = std::less<T>> struct FirstValues
{
    std::set<T, Order> values;
    void add(const T& value)
    {
        if (qsizetype(values.size()) == FilterChoices::MaxChoices &&
            !Order()(value, *values.rbegin()))
            return;
        values.insert(value);
        if (qsizetype(values.size()) > FilterChoices::MaxChoices)
            values.erase(std::prev(values.end()));
    }
    void add(const FirstValues& other)
    {
        for (const T& v : other.values)
            add(v);
    }
};

// Registers hold runs of records of one type, level and institution: a value like the one
// before it costs a comparison.
struct FieldValues : FirstValues<QByteArray, ChoiceOrder>
{
    QByteArray last;
    bool any = false;
    void addField(QByteArrayView value)
    {
        if (any && value == last)
            return;
        any = true;
        last = value.toByteArray();
        add(last);
    }
};

struct Distinct
{
    FirstValues<int> years;
    FieldValues docTypes, levels, schools;

    void add(const RecordFieldViews& f)
    {
        const QDate issued = parseDateText(f[IssueDate]);
        if (issued.isValid())
            years.add(issued.year());
        docTypes.addField(f[DocType]);
        levels.addField(f[Level]);
        schools.addField(f[School]);
    }
    void add(const Distinct& other)
    {
        years.add(other.years);
        docTypes.add(other.docTypes);
        levels.add(other.levels);
        schools.add(other.schools);
    }
};

QList<FilterChoice> choicesOf(const FirstValues<QByteArray, ChoiceOrder>& values, int column,
                              const RecordCells& cells)
{
    QList<FilterChoice> out;
    for (const QByteArray& v : values.values) {
        RecordFieldViews f{};
        f[column] = v;
        out.append({v, cp1251::decode(cells.cell(f, column))});
    }
    return out;
}

} // namespace

FilterChoices filterChoices(const QList<QByteArray>& lines, const RecordCells& cells)
{
    const Pieces pieces(lines.size(), RecordCountPieces);
    std::vector<Distinct> ofPiece(static_cast<size_t>(pieces.count()));
    runParallel(pieces.count(), [&](qsizetype piece) {
        Distinct& d = ofPiece[size_t(piece)];
        for (qsizetype i = pieces.begin(piece); i < pieces.end(piece); ++i)
            d.add(splitRecordViews(lines.at(i)));
    });
    Distinct all;
    for (const Distinct& d : ofPiece)
        all.add(d);
    FilterChoices choices;
    choices.years.assign(all.years.values.begin(), all.years.values.end());
    choices.docTypes = choicesOf(all.docTypes, DocType, cells);
    choices.levels = choicesOf(all.levels, Level, cells);
    choices.schools = choicesOf(all.schools, School, cells);
    return choices;
}

} // namespace veritan
