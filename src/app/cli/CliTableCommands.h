// veritan-cli import-table and export-table: a graduating class brought in from a table, the
// list given out as one.
#pragma once

#include <QStringList>

namespace veritan {

struct CliContext;

// import-table TABLE REGISTER [--map MAPFILE] [--rejected OUT]: the rows of TABLE that pass the
// record editor's rules are added to REGISTER, which is then saved; the rejected rows are
// listed on standard error (and written to OUT as a table with a column of reasons).
int importTableCommand(CliContext& ctx, QStringList args);
// export-table REGISTER OUT.xlsx|.ods|.csv: the list of REGISTER as a table.
int exportTableCommand(CliContext& ctx, QStringList args);

} // namespace veritan
