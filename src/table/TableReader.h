// Reads a table file by its kind, named by the extension: ".xlsx", ".ods", ".xls" or ".csv".
#pragma once

#include "table/TableData.h"

namespace veritan {

Table readTable(const QString& path);

// "Таблицы|*.xlsx *.ods *.xls *.csv" for the file dialog.
QString tableOpenFilter();
// Whether path names a kind of table that can be read.
bool isReadableTableName(const QString& path);

} // namespace veritan
