// Tables in OpenDocument spreadsheets (".ods"): the first table of content.xml.
#pragma once

#include "table/TableData.h"

namespace veritan {

Table readOds(const QString& path);

} // namespace veritan
