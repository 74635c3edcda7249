// The command line of veritan-cli, checked before any file is read: the global options, the
// command, its options and its arguments. A wrong use is named in one line.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace veritan {

struct CliArguments
{
    enum class Action { Run, Help, Version, WrongUsage };

    Action action = Action::WrongUsage;
    std::optional<QString> filesDir; // --files DIR, as given
    QString command;
    // The command's options first (each "--school" followed by its value, "--rows"), then its
    // arguments, whatever order they were given in.
    QStringList args;
    // For WrongUsage: what was wrong, as one line starting with "veritan-cli: ".
    QString error;
};

// args: the arguments after the program's name.
CliArguments parseCliArguments(const QStringList& args);

// The usage: the commands and options; with details, also the channels and the exit status.
QString cliUsage(bool details);

} // namespace veritan
