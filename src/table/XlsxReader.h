// Tables in Office Open XML workbooks (".xlsx"): the first sheet of the workbook, its shared
// strings, and the cell styles that tell a date from a number.
#pragma once

#include "table/TableData.h"

namespace veritan {

Table readXlsx(const QString& path);

} // namespace veritan
