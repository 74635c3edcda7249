// Tables in Excel 97-2003 workbooks (".xls"): the first worksheet, read with FreeXL in a child
// process, as the speciality workbook is, so a workbook that crashes the library costs only
// the reading.
#pragma once

#include "table/TableData.h"

namespace veritan {

Table readXls(const QString& path);

} // namespace veritan
