#include "app/ui/RegisterModel.h"

#include "list/ListColumns.h"
#include "list/ListOrder.h"
#include "register/RegisterState.h"

#include <algorithm>

namespace veritan {

RegisterModel::RegisterModel(const RegisterState& state, const Classifiers& classifiers,
                             QObject* parent)
    : QAbstractTableModel(parent), m_state(state), m_classifiers(classifiers),
      m_cells(std::make_unique<RecordCells>(classifiers)), m_sortColumn(InitialSortColumn)
{
}

RegisterModel::~RegisterModel() = default;

int RegisterModel::rowCount(const QModelIndex& parent) const
{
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
    const quint32 record = m_rows[size_t(index.row())];
    if (record >= quint32(m_state.records.size()))
        return {};
    return m_cells->text(m_state.records.at(record), index.column());
}

void RegisterModel::setHeld(bool held)
{
    if (held == m_held)
        return;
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
    m_sortColumn = column;
    m_sortOrder = order;
    if (m_rows.empty())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<quint32> recordsBefore;
    recordsBefore.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        recordsBefore.push_back(m_rows[size_t(i.row())]);

    m_rows = sortedRecords(m_state.records, *m_cells, column, order);

    // Selection and focus stay with their records.
    std::vector<quint32> rowOf(m_rows.size());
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
    m_cells = std::make_unique<RecordCells>(m_classifiers);
    m_rows = sortedRecords(m_state.records, *m_cells, m_sortColumn, m_sortOrder);
    endResetModel();
}

void RegisterModel::clear()
{
    beginResetModel();
    m_rows = {};
    endResetModel();
}

qsizetype RegisterModel::sortedRow(quint32 record) const
{
    return insertionRow(m_state.records, *m_cells, m_rows, m_sortColumn, m_sortOrder, record);
}

void RegisterModel::recordAppended(qsizetype recordIndex)
{
    if (recordIndex < 0 || recordIndex >= m_state.records.size())
        return;
    const auto record = quint32(recordIndex);
    const int row = int(sortedRow(record));
    beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, record);
    endInsertRows();
}

void RegisterModel::recordChanged(qsizetype recordIndex)
{
    const int oldRow = rowOfRecord(recordIndex);
    if (oldRow < 0 || recordIndex >= m_state.records.size())
        return;
    const auto record = quint32(recordIndex);
    m_rows.erase(m_rows.begin() + oldRow);
    const int newRow = int(sortedRow(record));
    if (newRow == oldRow) {
        m_rows.insert(m_rows.begin() + newRow, record);
        Q_EMIT dataChanged(index(newRow, 0), index(newRow, FieldCount - 1));
        return;
    }
    // Moved as one row, so that focus and selection go with it.
    m_rows.insert(m_rows.begin() + oldRow, record);
    const int destination = newRow > oldRow ? newRow + 1 : newRow;
    beginMoveRows({}, oldRow, oldRow, {}, destination);
    m_rows.erase(m_rows.begin() + oldRow);
    m_rows.insert(m_rows.begin() + newRow, record);
    endMoveRows();
    Q_EMIT dataChanged(index(newRow, 0), index(newRow, FieldCount - 1));
}

void RegisterModel::recordRemoved(qsizetype recordIndex)
{
    const int row = rowOfRecord(recordIndex);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    // Later lines of records moved up by one.
    for (quint32& r : m_rows)
        if (r > quint32(recordIndex))
            --r;
    endRemoveRows();
}

void RegisterModel::recordInserted(qsizetype recordIndex)
{
    if (recordIndex < 0 || recordIndex >= m_state.records.size())
        return;
    // The rows keep their records, which now stand one place further.
    for (quint32& r : m_rows)
        if (r >= quint32(recordIndex))
            ++r;
    recordAppended(recordIndex);
}

qsizetype RegisterModel::recordAt(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? qsizetype(m_rows[size_t(row)]) : -1;
}

int RegisterModel::rowOfRecord(qsizetype recordIndex) const
{
    if (recordIndex < 0)
        return -1;
    const auto it = std::find(m_rows.begin(), m_rows.end(), quint32(recordIndex));
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

} // namespace veritan
