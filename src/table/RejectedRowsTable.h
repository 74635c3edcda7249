// The rows an import turned away, written as a table of their own: the row's number in the
// table read, its cells under the same headings, and a column with the reason.
#pragma once

#include "table/TableImport.h"

namespace veritan {

// Empty when written; otherwise an error text naming the file.
QString writeRejectedRows(const QString& path, const Table& table, const TableHeading& heading,
                          const QList<RejectedRow>& rows);

} // namespace veritan
