/*
 * Serves the catalogue entries to a table view and keeps them sorted while they are changed.
 * comesBefore defines the order for both setEntries and insertEntry, which finds its place by
 * binary search and so depends on the list being sorted already. Edits in the view pass through
 * flags and setData, which admit the last two columns only; as neither is the sort key, no row has
 * to move. Each change is announced to the views through the usual model signals.
 */
#include "reference/ui/SpecCatalogModel.h"

#include <QColor>
#include <QLocale>

#include <algorithm>

namespace veritan {

namespace {

// The editable columns are drawn in dark grey (colour value 3947580, 0x3C3C3C as BGR).
const QColor EditableColumnColour(0x3C, 0x3C, 0x3C);

// Gives a pointer into e itself, valid only as long as e is. Any other column gives null, and the
// callers dereference without a test, so they must pass columns 0 to 3.
QString* field(SpecCatalogEntry& e, int column)
{
    switch (column) {
    case SpecCatalogModel::CodeColumn:
        return &e.code;
    case SpecCatalogModel::SpecialityColumn:
        return &e.speciality;
    case SpecCatalogModel::SpecializationColumn:
        return &e.specialization;
    case SpecCatalogModel::QualificationColumn:
        return &e.qualification;
    }
    return nullptr;
}

} // namespace

SpecCatalogModel::SpecCatalogModel(QObject* parent)
    : QAbstractTableModel(parent), m_collator(QLocale(QLocale::Russian, QLocale::Russia))
{
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
}

bool SpecCatalogModel::comesBefore(const SpecCatalogEntry& a, const SpecCatalogEntry& b) const
{
    // Greater than zero makes the order descending. Equal names give false both ways, as the
    // sorting functions require.
    return m_collator.compare(a.speciality, b.speciality) > 0;
}

void SpecCatalogModel::setEntries(QList<SpecCatalogEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    // The stable sort keeps entries of an equal name in the order they were given.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [this](const auto& a, const auto& b) { return comesBefore(a, b); });
    endResetModel();
}

int SpecCatalogModel::insertEntry(const SpecCatalogEntry& entry)
{
    // After the rows of an equal name, so a repeated choice lands below the first one.
    const auto at =
        std::upper_bound(m_entries.cbegin(), m_entries.cend(), entry,
                         [this](const auto& a, const auto& b) { return comesBefore(a, b); });
    // With names C, B, B, A a further B gets row 3. The row is worked out first because
    // beginInsertRows needs it and the insertion invalidates the iterator.
    const int row = int(at - m_entries.cbegin());
    beginInsertRows({}, row, row);
    m_entries.insert(row, entry);
    endInsertRows();
    return row;
}

// The row must exist. Nothing is sorted again, so a changed speciality name would break the order
// insertEntry searches by.
void SpecCatalogModel::replaceEntry(int row, const SpecCatalogEntry& entry)
{
    m_entries[row] = entry;
    Q_EMIT dataChanged(index(row, 0), index(row, QualificationColumn));
}

void SpecCatalogModel::removeEntry(int row)
{
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
}

int SpecCatalogModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int SpecCatalogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant SpecCatalogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // A copy, because field needs an entry it may modify and this method is const.
        SpecCatalogEntry e = m_entries.at(index.row());
        return *field(e, index.column());
    }
    if (role == Qt::ForegroundRole && index.column() >= SpecializationColumn)
        return EditableColumnColour;
    return {};
}

bool SpecCatalogModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Asking flags keeps the rule about editable columns in one place; an invalid index is refused
    // here as well.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    *field(m_entries[index.row()], index.column()) = value.toString();
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags SpecCatalogModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Columns 2 and 3 gain the editable flag; code and speciality name stay read-only in the view.
    if (index.isValid() && index.column() >= SpecializationColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant SpecCatalogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CodeColumn:
        return QStringLiteral("Код");
    case SpecialityColumn:
        return QStringLiteral("Название специальности");
    case SpecializationColumn:
        return QStringLiteral("Название специализации");
    case QualificationColumn:
        return QStringLiteral("Название квалификации");
    }
    return {};
}

} // namespace veritan
