// What every command of the command-line companion works with.
#pragma once

#include "app/Progress.h"
#include "app/cli/CliOperator.h"
#include "app/cli/CliView.h"
#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"
#include "register/RegisterState.h"

namespace veritan {

struct CliContext
{
    CliOperator op;
    NullProgress progress;
    CliView view;
    RegisterState state;
    Classifiers classifiers;
    SettingsLocation location;
};

} // namespace veritan
