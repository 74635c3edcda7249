// The merge and the legacy import of the command-line companion.
#pragma once

#include <QStringList>

namespace veritan {

struct CliContext;

// merge [--school NAME=ID]... RESULT SOURCE...
int mergeCommand(CliContext& ctx, QStringList args);
// import [--school NAME=ID]... FILE: the legacy import, then the save command.
int importCommand(CliContext& ctx, QStringList args);

} // namespace veritan
