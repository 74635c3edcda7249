// veritan-cli stats FILE: opens FILE and writes its statistics report in the current folder.
#pragma once

#include <QStringList>

namespace veritan {

struct CliContext;

int statsCommand(CliContext& ctx, QStringList args);

} // namespace veritan
