// The document list's rows: one per record of records, in the order of the sorted column, and
// of them only those the list's filter lets through while one is set. Cells are computed from
// the record line when the view asks for them; nothing is stored per cell, so a million records
// cost one index per record, and one more while a filter is set.
#pragma once

#include "list/ListFilter.h"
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
    // The first, third and fourth tell whether the filter shows the record.
    bool recordAppended(qsizetype recordIndex);
    bool recordChanged(qsizetype recordIndex);
    void recordRemoved(qsizetype recordIndex);
    // A line put in at recordIndex, the later lines moved down by one.
    bool recordInserted(qsizetype recordIndex);

    // Shows only the rows filter lets through; text is looked for in visibleColumns unless the
    // filter names its column, and marks (one per record, kept by their owner, who sets the
    // filter again when they change) tell the records with findings.
    void setFilter(const ListFilter& filter, std::vector<int> visibleColumns,
                   const std::vector<quint8>* marks);
    const ListFilter& filter() const { return m_filter; }
    bool isFiltered() const { return m_filter.isActive(); }
    // The records of the register, shown or not.
    qsizetype recordCount() const { return qsizetype(sorted().size()); }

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
    // Where record belongs among rows, which are in the current sort and lack it.
    qsizetype sortedRow(std::span<const quint32> rows, quint32 record) const;
    bool passes(quint32 record) const;
    // Every record in display order: the rows themselves while no filter is set.
    std::vector<quint32>& sorted() { return isFiltered() ? m_sorted : m_rows; }
    const std::vector<quint32>& sorted() const { return isFiltered() ? m_sorted : m_rows; }
    // The shown rows taken anew from the sorted records.
    void applyFilter();
    // Removes the row of record from the shown rows, telling the view; record's row or -1.
    int removeShownRow(quint32 record);
    void insertShownRow(quint32 record);

    const RegisterState& m_state;
    const Classifiers& m_classifiers;
    std::unique_ptr<RecordCells> m_cells;
    std::vector<quint32> m_rows;   // display row -> index in records
    std::vector<quint32> m_sorted; // while filtered: every record, in display order
    ListFilter m_filter;
    std::vector<int> m_visibleColumns;
    const std::vector<quint8>* m_marks = nullptr;
    int m_sortColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_held = false;
    int m_lastInserted = -1; // the row put in last, while it still holds its record
};

} // namespace veritan
