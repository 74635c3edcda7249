/*
 * Turns the register's lines into table rows by keeping vectors of record indices and computing a
 * cell's text when it is asked for. Without a filter m_rows holds every record in sort order; with
 * one, m_sorted holds them all and m_rows the matching ones in the same order, and sorted() picks
 * the full list by the filter's state. reload() builds the lists, sort() and setFilter() rearrange
 * them, and the record... methods follow a change of one line. Those must be called after the line
 * has changed in records, one call per change, because they search and compare by the new lines.
 */
#include "app/ui/RegisterModel.h"

#include "list/ListColumns.h"
#include "list/ListOrder.h"
#include "register/RegisterState.h"

#include <algorithm>

namespace veritan {

// Starts with no rows; reload() fills them. The state and the classifiers are kept by reference,
// so both must outlive the model.
RegisterModel::RegisterModel(const RegisterState& state, const Classifiers& classifiers,
                             QObject* parent)
    : QAbstractTableModel(parent), m_state(state), m_classifiers(classifiers),
      m_cells(std::make_unique<RecordCells>(classifiers)), m_sortColumn(InitialSortColumn)
{
}

RegisterModel::~RegisterModel() = default;

int RegisterModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RegisterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FieldCount;
}

QVariant RegisterModel::data(const QModelIndex& index, int role) const
{
    if (m_held || role != Qt::DisplayRole || !index.isValid() ||
        size_t(index.row()) >= m_rows.size())
        return {};
    // An index past the end of records yields an empty cell, so a repaint that comes after lines
    // were dropped but before the model was told reads nothing out of range.
    const quint32 record = m_rows[size_t(index.row())];
    if (record >= quint32(m_state.records.size()))
        return {};
    return m_cells->text(m_state.records.at(record), index.column());
}

void RegisterModel::setHeld(bool held)
{
    if (held == m_held)
        return;
    // The flag changes before the signal goes out: cells asked for during the hold came back
    // empty, and the view has to find them readable when it asks again.
    m_held = held;
    if (!held && !m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, FieldCount - 1));
}

QVariant RegisterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FieldCount)
        return {};
    if (role == Qt::DisplayRole)
        return columnCaption(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags RegisterModel::flags(const QModelIndex& index) const
{
    // The rows only show the register: nothing typed into a cell could reach records.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void RegisterModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= FieldCount)
        return;
    // Stored even when there are no rows yet, so that the next reload() sorts by this choice.
    m_sortColumn = column;
    m_sortOrder = order;
    if (sorted().empty())
        return;
    // Announced before the persistent indexes are listed, since views and selections may create
    // some in answer to this signal.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<quint32> recordsBefore;
    recordsBefore.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        recordsBefore.push_back(m_rows[size_t(i.row())]);

    const qsizetype records = qsizetype(sorted().size());
    std::vector<quint32> all = sortedRecords(m_state.records, *m_cells, column, order);
    if (isFiltered()) {
        // The same records shown as before, in the new order.
        std::vector<quint8> shown(static_cast<size_t>(records), 0);
        for (const quint32 r : m_rows)
            shown[r] = 1;
        // The flags are indexed by record, so one pass over the new order is enough. With all =
        // {0, 2, 3, 1} and shown rows {3, 0}, the flags are 1, 0, 0, 1 and the rows become {0, 3}.
        m_rows.clear();
        for (const quint32 r : all)
            if (shown[r])
                m_rows.push_back(r);
        m_sorted = std::move(all);
    } else {
        m_rows = std::move(all);
    }

    // Selection and focus stay with their records.
    std::vector<quint32> rowOf(static_cast<size_t>(records));
    // The inverse of m_rows. Entries of hidden records stay 0 and are not read, because the saved
    // indexes come from shown rows, and sorting leaves the set of shown records as it was.
    for (size_t r = 0; r < m_rows.size(); ++r)
        rowOf[m_rows[r]] = quint32(r);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k)
        after.append(index(int(rowOf[recordsBefore[size_t(k)]]), before.at(k).column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RegisterModel::reload()
{
    beginResetModel();
    // Replaces the object behind cells(), so a reference taken from there before a reload must not
    // be used after it.
    m_cells = std::make_unique<RecordCells>(m_classifiers);
    sorted() = sortedRecords(m_state.records, *m_cells, m_sortColumn, m_sortOrder);
    applyFilter();
    endResetModel();
}

void RegisterModel::clear()
{
    // The filter and the sort settings survive; only the rows go.
    beginResetModel();
    m_sorted = {};
    m_rows = {};
    endResetModel();
}

void RegisterModel::setFilter(const ListFilter& filter, std::vector<int> visibleColumns,
                              const std::vector<quint8>* marks)
{
    beginResetModel();
    // A filter that narrows the one before, over the same columns, looks only at the rows that
    // one kept: each keystroke that lengthens the text costs less than the one before. Not so
    // for the records with findings, whose marks change with every check.
    const bool narrowed = isFiltered() && filter.narrows(m_filter) &&
                          visibleColumns == m_visibleColumns && !filter.onlyWithFindings;
    // The sorted records move to where the new state keeps them.
    std::vector<quint32> all = std::move(sorted());
    // Of use only when narrowed. If no filter was set, sorted() was m_rows itself and its content
    // has just moved into all.
    std::vector<quint32> before = std::move(m_rows);
    m_sorted.clear();
    m_rows.clear();
    m_filter = filter;
    m_visibleColumns = std::move(visibleColumns);
    // Only the pointer is kept, so the vector must live as long as this filter does.
    m_marks = marks;
    // sorted() now answers for the new filter. Setting the first filter thus carries the full
    // order from m_rows to m_sorted, and lifting the filter carries it back, without sorting
    // again.
    sorted() = std::move(all);
    if (narrowed) {
        const FilterMatcher matcher(m_filter, *m_cells, m_visibleColumns,
                                    m_marks ? std::span<const quint8>(*m_marks)
                                            : std::span<const quint8>());
        m_rows = filteredRows(m_state.records, before, matcher);
    } else {
        applyFilter();
    }
    endResetModel();
}

void RegisterModel::applyFilter()
{
    // Without a filter m_rows already is the full list and must stay untouched.
    if (!isFiltered())
        return;
    const FilterMatcher matcher(m_filter, *m_cells, m_visibleColumns,
                                m_marks ? std::span<const quint8>(*m_marks)
                                        : std::span<const quint8>());
    m_rows = filteredRows(m_state.records, m_sorted, matcher);
}

bool RegisterModel::passes(quint32 record) const
{
    if (!isFiltered())
        return true;
    const FilterMatcher matcher(m_filter, *m_cells, m_visibleColumns,
                                m_marks ? std::span<const quint8>(*m_marks)
                                        : std::span<const quint8>());
    return matcher.matches(record, m_state.records.at(record));
}

qsizetype RegisterModel::sortedRow(std::span<const quint32> rows, quint32 record) const
{
    // A search by order: the other rows must already be sorted by their present lines, or the
    // place found means nothing.
    return insertionRow(m_state.records, *m_cells, rows, m_sortColumn, m_sortOrder, record);
}

void RegisterModel::insertShownRow(quint32 record)
{
    const int row = int(sortedRow(m_rows, record));
    beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, record);
    endInsertRows();
    // The row is asked for next, to be focused: found without a walk over the rows.
    m_lastInserted = row;
}

int RegisterModel::removeShownRow(quint32 record)
{
    const int row = rowOfRecord(record);
    if (row < 0)
        return -1;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return row;
}

bool RegisterModel::recordAppended(qsizetype recordIndex)
{
    if (recordIndex < 0 || recordIndex >= m_state.records.size())
        return false;
    const auto record = quint32(recordIndex);
    if (isFiltered()) {
        // The full list takes the record even if the filter hides it, so that it is there when the
        // filter is lifted.
        m_sorted.insert(m_sorted.begin() + sortedRow(m_sorted, record), record);
        if (!passes(record))
            return false;
    }
    insertShownRow(record);
    return true;
}

bool RegisterModel::recordChanged(qsizetype recordIndex)
{
    if (recordIndex < 0 || recordIndex >= m_state.records.size())
        return false;
    const auto record = quint32(recordIndex);
    if (isFiltered()) {
        const auto at = std::find(m_sorted.begin(), m_sorted.end(), record);
        if (at == m_sorted.end())
            return false;
        m_sorted.erase(at);
        // Searched after the erase, because sortedRow() expects a list without the record.
        m_sorted.insert(m_sorted.begin() + sortedRow(m_sorted, record), record);
        const bool shown = passes(record);
        // m_rows has not been touched yet, so this still tells what the view shows, while passes()
        // has judged the new line.
        const bool wasShown = rowOfRecord(recordIndex) >= 0;
        if (!wasShown && shown)
            insertShownRow(record);
        if (wasShown && !shown)
            removeShownRow(record);
        // The row has just been inserted in its place or removed, so no move is left to do.
        if (wasShown != shown)
            return shown;
        if (!shown)
            return false;
    }
    const int oldRow = rowOfRecord(recordIndex);
    if (oldRow < 0)
        return false;
    // Taken out without telling the view, just to learn the new place; it goes back before any
    // signal is sent.
    m_rows.erase(m_rows.begin() + oldRow);
    const int newRow = int(sortedRow(m_rows, record));
    if (newRow == oldRow) {
        m_rows.insert(m_rows.begin() + newRow, record);
        Q_EMIT dataChanged(index(newRow, 0), index(newRow, FieldCount - 1));
        return true;
    }
    // Moved as one row, so that focus and selection go with it.
    m_rows.insert(m_rows.begin() + oldRow, record);
    // newRow counts rows without the record, while Qt wants the destination counted before the
    // move. In a list of four, moving row 0 to row 2 gives destination 3; moving row 3 to row 1
    // gives 1.
    const int destination = newRow > oldRow ? newRow + 1 : newRow;
    beginMoveRows({}, oldRow, oldRow, {}, destination);
    m_rows.erase(m_rows.begin() + oldRow);
    m_rows.insert(m_rows.begin() + newRow, record);
    endMoveRows();
    Q_EMIT dataChanged(index(newRow, 0), index(newRow, FieldCount - 1));
    return true;
}

void RegisterModel::recordRemoved(qsizetype recordIndex)
{
    if (recordIndex < 0)
        return;
    const auto record = quint32(recordIndex);
    // Later lines of records moved up by one.
    const auto shift = [record](std::vector<quint32>& rows) {
        for (quint32& r : rows)
            if (r > record)
                --r;
    };
    if (isFiltered()) {
        const auto at = std::find(m_sorted.begin(), m_sorted.end(), record);
        if (at == m_sorted.end())
            return;
        m_sorted.erase(at);
        shift(m_sorted);
    }
    // Looked up before the shift, while m_rows still carries the old numbers. Removing record 2
    // from {3, 2, 0, 4} leaves {2, 0, 3}.
    const int row = rowOfRecord(recordIndex);
    if (row < 0) {
        // The shown rows keep their places and texts and only their indices change, so the view
        // needs no signal.
        shift(m_rows);
        return;
    }
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    shift(m_rows);
    endRemoveRows();
}

bool RegisterModel::recordInserted(qsizetype recordIndex)
{
    if (recordIndex < 0 || recordIndex >= m_state.records.size())
        return false;
    // The rows keep their records, which now stand one place further.
    const auto shift = [recordIndex](std::vector<quint32>& rows) {
        for (quint32& r : rows)
            if (r >= quint32(recordIndex))
                ++r;
    };
    // Must come before the new record is added, or two rows would carry the same index. A line put
    // in at 1 turns {2, 0, 1} into {3, 0, 2}, and record 1 then goes in by the sort order.
    shift(m_rows);
    if (isFiltered())
        shift(m_sorted);
    return recordAppended(recordIndex);
}

qsizetype RegisterModel::recordAt(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? qsizetype(m_rows[size_t(row)]) : -1;
}

int RegisterModel::rowOfRecord(qsizetype recordIndex) const
{
    if (recordIndex < 0)
        return -1;
    // The remembered row is checked against its record, as later changes may have moved it;
    // otherwise the rows are walked from the start.
    if (m_lastInserted >= 0 && size_t(m_lastInserted) < m_rows.size() &&
        m_rows[size_t(m_lastInserted)] == quint32(recordIndex))
        return m_lastInserted;
    const auto it = std::find(m_rows.begin(), m_rows.end(), quint32(recordIndex));
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

} // namespace veritan
