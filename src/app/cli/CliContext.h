// What every command of veritan-cli works on: the operator, the register and the classifiers.
#pragma once

#include "app/RegisterCommands.h"
#include "app/cli/CliOperator.h"
#include "app/cli/CliView.h"
#include "core/Progress.h"
#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"
#include "register/RegisterState.h"

#include <QFileInfo>

namespace veritan {

struct CliContext
{
    CliOperator op;
    NullProgress progress;
    CliView view;
    RegisterState state;
    Classifiers classifiers;
    SettingsLocation location;

    // The file commands of the register, working on this context.
    RegisterCommands commands()
    {
        return RegisterCommands(state, classifiers, location, op, progress, view);
    }
};

// fileName is always a full path, as the open dialog gives it.
inline QString registerPath(const QString& argument)
{
    return QFileInfo(argument).absoluteFilePath();
}

} // namespace veritan
