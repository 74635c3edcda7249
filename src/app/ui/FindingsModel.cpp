/*
 * Presents the findings of a RecordCheck as a read-only table, without keeping texts of its own.
 * Each finding holds a record number, and data looks up that record's line in the register and
 * decodes the field asked for. The owner calls reset after a new check and setHeld around work
 * that rewrites the lines.
 */
#include "app/ui/FindingsModel.h"

#include "io/Cp1251.h"
#include "records/RecordCheck.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"

namespace veritan {

FindingsModel::FindingsModel(const RegisterState& state, const RecordCheck& check, QObject* parent)
    : QAbstractTableModel(parent), m_state(state), m_check(check)
{
}

int FindingsModel::rowCount(const QModelIndex& parent) const
{
    // A table has no rows beneath a cell, and findings count for nothing until reset has shown
    // them.
    return parent.isValid() || !m_shown ? 0 : int(m_check.findings().size());
}

int FindingsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const
{
    // A reason too long for its column is read whole in its tooltip.
    if (role == Qt::ToolTipRole && index.column() == ReasonColumn)
        return data(index, Qt::DisplayRole);
    // The tooltip asks again with the display role, so it passes these guards as well.
    if (m_held || !m_shown || role != Qt::DisplayRole || !index.isValid() ||
        size_t(index.row()) >= m_check.findings().size())
        return {};
    const RecordFinding& f = m_check.findings()[size_t(index.row())];
    // Records count from 0 and are shown from 1: record 0 reads "1". This needs no register line,
    // so it comes before the range check.
    if (index.column() == RecordColumn)
        return qint64(f.record) + 1;
    // A change made since the check may have taken the line away; the check follows it.
    if (qsizetype(f.record) >= m_state.records.size())
        return {};
    const QByteArray& line = m_state.records.at(f.record);
    switch (index.column()) {
    case SurnameColumn:
        return cp1251::decode(splitRecordViews(line)[Surname]);
    case SeriesColumn:
        return cp1251::decode(splitRecordViews(line)[DocSeries]);
    case NumberColumn:
        return cp1251::decode(splitRecordViews(line)[DocNumber]);
    case ReasonColumn:
        return m_check.reason(f, line);
    }
    return {};
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case RecordColumn:
        return QStringLiteral("Запись");
    case SurnameColumn:
        return QStringLiteral("Фамилия");
    case SeriesColumn:
        return QStringLiteral("Серия");
    case NumberColumn:
        return QStringLiteral("Номер");
    case ReasonColumn:
        return QStringLiteral("Замечание");
    }
    return {};
}

// m_shown decides the row count, so it changes between the begin and end calls that make views
// drop what they knew.
void FindingsModel::reset(bool shown)
{
    beginResetModel();
    m_shown = shown;
    endResetModel();
}

// Gives the number counted from 0, not the one shown in the first column.
qsizetype FindingsModel::recordAt(int row) const
{
    if (!m_shown || row < 0 || size_t(row) >= m_check.findings().size())
        return -1;
    return qsizetype(m_check.findings()[size_t(row)].record);
}

void FindingsModel::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    // Cells asked for during the hold came back empty, so the views are told to ask again. With no
    // rows there would be no valid index to name.
    if (!held && rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

} // namespace veritan
