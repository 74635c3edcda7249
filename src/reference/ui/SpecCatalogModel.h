// The working copy of the speciality catalogue shown by the catalogue dialog: four columns,
// kept in descending order of the speciality name; specialization and qualification are edited
// in place.
#pragma once

#include "reference/SpecCatalogFile.h"

#include <QAbstractTableModel>
#include <QCollator>

namespace veritan {

class SpecCatalogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { CodeColumn, SpecialityColumn, SpecializationColumn, QualificationColumn };

    explicit SpecCatalogModel(QObject* parent = nullptr);

    void setEntries(QList<SpecCatalogEntry> entries);
    const QList<SpecCatalogEntry>& entries() const { return m_entries; }
    const SpecCatalogEntry& entry(int row) const { return m_entries.at(row); }

    // Puts the entry at its place in the order and returns its row.
    int insertEntry(const SpecCatalogEntry& entry);
    // Changes a row whose speciality name stays the same, so its place does not move.
    void replaceEntry(int row, const SpecCatalogEntry& entry);
    void removeEntry(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool comesBefore(const SpecCatalogEntry& a, const SpecCatalogEntry& b) const;

    QList<SpecCatalogEntry> m_entries;
    QCollator m_collator;
};

} // namespace veritan
