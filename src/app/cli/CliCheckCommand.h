// veritan-cli check FILE: opens FILE and lists every record the record editor would refuse or
// the national data bank would not accept, one finding per line.
#pragma once

#include <QStringList>

namespace veritan {

struct CliContext;

int checkCommand(CliContext& ctx, QStringList args);

} // namespace veritan
