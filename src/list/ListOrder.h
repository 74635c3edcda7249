// The order in which the document list shows the records when sorted by one column: the cell
// texts compared as the Russian locale orders them, records with equal texts in register order.
#pragma once

#include <QByteArray>
#include <QCollator>
#include <QList>

#include <span>
#include <vector>

namespace veritan {

class RecordCells;

// The collation of the list: Russian, letter case counted as the locale does.
QCollator listCollator();

// The record indices of lines in display order. The distinct texts of the column are collated
// once each and the rows then placed by the rank of their text, so a million rows with few
// distinct texts cost little more than a pass over the lines.
std::vector<quint32> sortedRecords(const QList<QByteArray>& lines, const RecordCells& cells,
                                   int column, Qt::SortOrder order);

// Where record belongs among rows that are already in the order sortedRecords gives (record
// itself not among them).
qsizetype insertionRow(const QList<QByteArray>& lines, const RecordCells& cells,
                       std::span<const quint32> rows, int column, Qt::SortOrder order,
                       quint32 record);

} // namespace veritan
