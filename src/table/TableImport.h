// The rows of a table brought into the open register: each row is made into the values of the
// record editor through the column mapping and passes the editor's own rules (characters,
// lengths, numbers, years and dates, the classifier names, the document key against the
// register and against the rows before it). Nothing is added until the operator has seen the
// outcome; then the accepted rows go in as one change.
#pragma once

#include "table/ColumnMapping.h"
#include "table/TableData.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace veritan {

class Classifiers;
class RegisterView;
struct RegisterState;

struct ImportedRow
{
    qsizetype rowIndex = 0; // in Table::rows
    QByteArray line;        // the record line as it will be stored
};

struct RejectedRow
{
    qsizetype rowIndex = 0; // in Table::rows
    int column = -1;        // the column at fault, -1 when no one column is
    QString reason;         // in the editor's words
};

struct TableImportPlan
{
    QList<ImportedRow> accepted;
    QList<RejectedRow> rejected; // in row order
    QString error;               // the table as a whole is refused: nothing is accepted
    bool ok() const { return error.isEmpty(); }
};

// The checks of a table before its rows: a sheet with rows, a heading row, no merged cells
// among the heading and the rows, every field the editor needs filled from a column or a
// value. Empty when the rows may be looked at.
QString tableImportRefusal(const Table& table, const TableHeading& heading,
                           const ColumnMapping& mapping);

// Builds the document key index of state when it is out of date.
TableImportPlan planTableImport(const Table& table, const TableHeading& heading,
                                const ColumnMapping& mapping, RegisterState& state,
                                const Classifiers& classifiers);

// Appends the accepted lines to the register as one change: the list is redrawn, the key index
// brought up to date, and one entry goes to the recovery journal. Returns the journal's error
// text, or empty.
QString addImportedRows(RegisterState& state, RegisterView& view, const QList<ImportedRow>& rows);

// "Строка N, столбец C (заголовок): причина", for lists of rejected rows.
QString rejectedRowText(const Table& table, const TableHeading& heading, const RejectedRow& row);

} // namespace veritan
