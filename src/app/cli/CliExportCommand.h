// veritan-cli export FILE: opens FILE as the open command does and writes its XML exchange file.
#pragma once

#include <QStringList>

namespace veritan {

struct CliContext;

int exportCommand(CliContext& ctx, QStringList args);

} // namespace veritan
