// The document list's rows: one per record of records, in the order of the sorted column.
// Cells are computed from the record line when the view asks for them; nothing is stored per
// cell, so a million records cost one index per row.
#pragma once

#include "list/RecordCells.h"

#include <QAbstractTableModel>

#include <memory>
#include <span>
#include <vector>

namespace veritan {

class Classifiers;
struct RegisterState;

class RegisterModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    RegisterModel(const RegisterState& state, const Classifiers& classifiers,
                  QObject* parent = nullptr);
    ~RegisterModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Every record of records again, in the current sort.
    void reload();
    void clear();
    // Single-record changes between two reloads; recordIndex is the line's index in records.
    void recordAppended(qsizetype recordIndex);
    void recordChanged(qsizetype recordIndex);
    void recordRemoved(qsizetype recordIndex);
    // A line put in at recordIndex, the later lines moved down by one.
    void recordInserted(qsizetype recordIndex);

    // The record shown in a row, and the row of a record (-1 when not shown).
    qsizetype recordAt(int row) const;
    int rowOfRecord(qsizetype recordIndex) const;
    std::span<const quint32> displayOrder() const { return m_rows; }

    // While held, no cell reads the register: a long command's worker threads are rewriting its
    // lines, and the view may repaint whenever the command lets pending events run.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    const RecordCells& cells() const { return *m_cells; }

private:
    qsizetype sortedRow(quint32 record) const;

    const RegisterState& m_state;
    const Classifiers& m_classifiers;
    std::unique_ptr<RecordCells> m_cells;
    std::vector<quint32> m_rows; // display row -> index in records
    int m_sortColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_held = false;
};

} // namespace veritan
