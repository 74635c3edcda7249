#include "list/ListFilter.h"

#include "core/Parallel.h"
#include "core/WorkPieces.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "list/ListColumns.h"
#include "list/RecordCells.h"
#include "register/DocumentRecord.h"

#include <QSet>

#include <algorithm>

namespace veritan {

bool ListFilter::narrows(const ListFilter& earlier) const
{
    // A longer text keeps only records that hold the shorter one within it.
    return earlier.isActive() && column == earlier.column && year == earlier.year &&
           docType == earlier.docType && level == earlier.level && school == earlier.school &&
           onlyWithFindings == earlier.onlyWithFindings &&
           cp1251::toLower(cp1251::encode(text))
               .contains(cp1251::toLower(cp1251::encode(earlier.text)));
}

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

namespace {

// The year a date text dd.MM.yyyy names by its last four digits, when it ends so; whether it is
// a date at all is for parseDateText to tell.
std::optional<int> yearOfDateText(QByteArrayView text)
{
    if (text.size() < 5 || text[text.size() - 5] != '.')
        return std::nullopt;
    return parseInt(text.last(4));
}

// The columns whose cells show a name (or "Не установлен", "Нет в классификаторе.") for what
// the record stores.
bool showsNames(int column)
{
    return column == Level || column == DocType || column == PersonalNumber || column == School;
}

} // namespace

FilterMatcher::FilterMatcher(const ListFilter& filter, const RecordCells& cells,
                             std::span<const int> visibleColumns, std::span<const quint8> marks)
    : m_filter(filter), m_cells(cells), m_marks(marks)
{
    if (filter.column >= 0)
        m_columns = {filter.column};
    else
        m_columns.assign(visibleColumns.begin(), visibleColumns.end());
    for (const int column : m_columns) {
        if (column < 0 || column >= FieldCount)
            continue;
        m_lookedIn[size_t(column)] = true;
        if (showsNames(column))
            m_namedColumns.push_back(column);
    }
    m_anyChoice = filter.year || filter.docType || filter.level || filter.school;
    if (filter.text.isEmpty())
        return;
    bool encodable = true;
    const QByteArray encoded = cp1251::encode(filter.text, &encodable);
    // A character the code page lacks is in no cell, nor is the field separator.
    m_textMatchesNothing = !encodable || encoded.contains(FieldSeparator);
    m_needle = cp1251::toLower(encoded);
    for (const int column : m_columns)
        m_namesMayMatch = m_namesMayMatch || cells.anyNameContains(column, *m_needle);
    if (!m_namedColumns.empty())
        m_names = cells.namesContaining(*m_needle);
    const uchar* lower = cp1251::lowerTable();
    m_stops[uchar(FieldSeparator)] = true;
    for (int b = 0; b < 256; ++b)
        if (!m_needle->isEmpty() && lower[b] == uchar(m_needle->front()))
            m_stops[size_t(b)] = true;
}

bool FilterMatcher::textMatches(QByteArrayView line) const
{
    // One pass over the line: a place that holds the text in a field whose cell is the stored
    // text settles it; on the way the fields' bounds are noted for the columns that show names.
    const uchar* lower = cp1251::lowerTable();
    const auto* h = reinterpret_cast<const uchar*>(line.data());
    const auto* needle = reinterpret_cast<const uchar*>(m_needle->data());
    const qsizetype n = m_needle->size();
    const qsizetype size = line.size();
    std::array<qsizetype, FieldCount + 1> start{};
    int field = 0;
    bool inNamedField = false;
    for (qsizetype i = 0; i < size; ++i) {
        const uchar c = h[i];
        if (!m_stops[c])
            continue;
        if (c == uchar(FieldSeparator)) {
            // Text behind a sixteenth separator belongs to the last field.
            if (field < FieldCount - 1)
                start[size_t(++field)] = i + 1;
            continue;
        }
        if (i > size - n || !m_lookedIn[size_t(field)])
            continue;
        qsizetype k = 1;
        while (k < n && lower[h[i + k]] == needle[k])
            ++k;
        if (k < n)
            continue;
        if (!showsNames(field))
            return true;
        inNamedField = true;
    }
    // A named column's cell holds the text only where its stored text does, unless a name
    // holds it; the names' answers were looked up once.
    if (m_namedColumns.empty() || (!inNamedField && !m_namesMayMatch))
        return false;
    start[size_t(field) + 1] = size + 1;
    for (const int column : m_namedColumns) {
        // A field the line lacks is empty, as the split of a line leaves it.
        const QByteArrayView value =
            column <= field ? line.sliced(start[size_t(column)],
                                          start[size_t(column) + 1] - 1 - start[size_t(column)])
                            : QByteArrayView();
        if (m_cells.fieldContains(value, column, *m_needle, m_names))
            return true;
    }
    return false;
}

bool FilterMatcher::matches(quint32 record, QByteArrayView line) const
{
    if (m_filter.onlyWithFindings && record < m_marks.size() && !m_marks[record])
        return false;
    if (m_textMatchesNothing)
        return false;
    if (!m_anyChoice)
        return !m_needle || textMatches(line);
    const RecordFieldViews f = splitRecordViews(line);
    // Most dates are of other years: told by the year's digits, before the date is read.
    if (m_filter.year &&
        (yearOfDateText(f[IssueDate]) != m_filter.year || !parseDateText(f[IssueDate]).isValid()))
        return false;
    if (m_filter.docType && f[DocType] != m_filter.docType->value)
        return false;
    if (m_filter.level && f[Level] != m_filter.level->value)
        return false;
    if (m_filter.school && f[School] != m_filter.school->value)
        return false;
    return !m_needle || textMatches(line);
}

std::vector<quint32> filteredRows(const QList<QByteArray>& lines,
                                  std::span<const quint32> displayOrder,
                                  const FilterMatcher& matcher)
{
    const qsizetype n = lines.size();
    if (qsizetype(displayOrder.size()) < n / 2) {
        // A few of the records (a filter narrowed further): each row looked at where it is.
        const Pieces pieces(qsizetype(displayOrder.size()), ListTextPieces);
        std::vector<std::vector<quint32>> kept(static_cast<size_t>(pieces.count()));
        runParallel(pieces.count(), [&](qsizetype piece) {
            for (qsizetype k = pieces.begin(piece); k < pieces.end(piece); ++k) {
                const quint32 record = displayOrder[size_t(k)];
                if (record < quint32(n) && matcher.matches(record, lines.at(record)))
                    kept[size_t(piece)].push_back(record);
            }
        });
        std::vector<quint32> rows;
        for (const auto& part : kept)
            rows.insert(rows.end(), part.begin(), part.end());
        return rows;
    }
    // Worked out record by record, in the order of the lines, so that the threads read the
    // register's memory straight through; then taken in display order.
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

// A stored number as the program writes numbers ("7", "-1"; not "07" or "+7"), or nothing.
std::optional<int> plainNumber(QByteArrayView v)
{
    const qsizetype digits = v.startsWith('-') ? 1 : 0;
    if (v.size() <= digits || (v[digits] == '0' && v.size() > digits + 1))
        return std::nullopt;
    const auto n = parseInt(v);
    if (!n || v.startsWith('+'))
        return std::nullopt;
    return n;
}

// The distinct values of one field: plain numbers as numbers, which nearly all are, anything
// else as its bytes. Records come in runs of one type, level and institution: a number like
// the one before it is not looked up.
struct FieldValues
{
    QSet<int> numbers;
    QSet<QByteArray> others;
    int last = 0;
    bool any = false;

    void add(QByteArrayView value)
    {
        const auto n = plainNumber(value);
        if (!n) {
            others.insert(value.toByteArray());
            return;
        }
        if (any && *n == last)
            return;
        any = true;
        last = *n;
        numbers.insert(*n);
    }
    void add(const FieldValues& other)
    {
        numbers.unite(other.numbers);
        others.unite(other.others);
    }
    // The first MaxChoices: numbers by value, then the rest by their bytes. Every value is
    // gathered before any is left out, so the choices do not depend on the cut into pieces.
    QList<QByteArray> first() const
    {
        std::vector<int> byValue(numbers.begin(), numbers.end());
        std::sort(byValue.begin(), byValue.end());
        std::vector<QByteArray> byBytes(others.begin(), others.end());
        std::sort(byBytes.begin(), byBytes.end());
        QList<QByteArray> out;
        for (const int n : byValue)
            if (out.size() < FilterChoices::MaxChoices)
                out.append(QByteArray::number(n));
        for (const QByteArray& b : byBytes)
            if (out.size() < FilterChoices::MaxChoices)
                out.append(b);
        return out;
    }
};

struct Distinct
{
    QSet<int> years;
    FieldValues docTypes, levels, schools;
    int lastYear = 0;

    void add(const RecordFieldViews& f)
    {
        // The whole date is read only for a year not seen yet.
        const auto year = yearOfDateText(f[IssueDate]);
        if (year && *year != lastYear && !years.contains(*year) &&
            parseDateText(f[IssueDate]).isValid()) {
            lastYear = *year;
            years.insert(*year);
        }
        docTypes.add(f[DocType]);
        levels.add(f[Level]);
        schools.add(f[School]);
    }
    void add(const Distinct& other)
    {
        years.unite(other.years);
        docTypes.add(other.docTypes);
        levels.add(other.levels);
        schools.add(other.schools);
    }
};

QList<FilterChoice> choicesOf(const FieldValues& values, int column, const RecordCells& cells)
{
    QList<FilterChoice> out;
    for (const QByteArray& v : values.first()) {
        RecordFieldViews f{};
        f[column] = v;
        out.append({v, cp1251::decode(cells.cell(f, column))});
    }
    return out;
}

} // namespace

FilterChoices filterChoices(const QList<QByteArray>& lines, const RecordCells& cells,
                            const std::atomic<bool>* stopped)
{
    const Pieces pieces(lines.size(), RecordCountPieces);
    std::vector<Distinct> ofPiece(static_cast<size_t>(pieces.count()));
    runParallel(pieces.count(), [&](qsizetype piece) {
        if (stopped && stopped->load(std::memory_order_relaxed))
            return;
        Distinct& d = ofPiece[size_t(piece)];
        for (qsizetype i = pieces.begin(piece); i < pieces.end(piece); ++i)
            d.add(splitRecordViews(lines.at(i)));
    });
    Distinct all;
    for (const Distinct& d : ofPiece)
        all.add(d);
    FilterChoices choices;
    choices.years.assign(all.years.begin(), all.years.end());
    std::sort(choices.years.begin(), choices.years.end());
    if (qsizetype(choices.years.size()) > FilterChoices::MaxChoices)
        choices.years.resize(size_t(FilterChoices::MaxChoices));
    choices.docTypes = choicesOf(all.docTypes, DocType, cells);
    choices.levels = choicesOf(all.levels, Level, cells);
    choices.schools = choicesOf(all.schools, School, cells);
    return choices;
}

} // namespace veritan
