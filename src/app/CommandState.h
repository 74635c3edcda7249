// The commands of the main window and which of them are enabled: a register is closed, open and
// empty, or open with rows in the list.
#pragma once

#include <QString>

#include <iterator>

namespace veritan {

// Every command the main window offers; each is one action, whether it shows in a menu, on the
// toolbar, in the list's popup menu or in two of them.
enum class Command {
    NewFile,
    OpenFile,
    ImportTarvik,
    Save,
    Close,
    AddRecord,
    DeleteRecord,
    EditRecord,
    Merge,
    Statistics,
    Search,
    Preview,
    Print,
    Exit,
    Institution,
    SpecialityCatalog,
    ExportXml,
    About,
    Manual,
    VisibleColumns,
    ImportTable,
    ExportTable,
    Undo,
    Redo,
};

inline constexpr int CommandCount = int(Command::Redo) + 1;

enum class RegisterPhase { Closed, Empty, Filled };

RegisterPhase registerPhase(const QString& currentFileName, qsizetype rowCount);

// Whether a command is enabled in each phase of the register, one row per command in the order
// of Command. Merging works on files, and exit, the settings, help and the column choice need no
// register, so they are enabled throughout.
struct CommandSwitch
{
    Command command;
    bool closed, empty, filled;
};

inline constexpr CommandSwitch CommandSwitches[] = {
    {Command::NewFile, true, false, false},
    {Command::OpenFile, true, false, false},
    {Command::ImportTarvik, true, false, false},
    {Command::Save, false, true, true},
    {Command::Close, false, true, true},
    {Command::AddRecord, false, true, true},
    {Command::DeleteRecord, false, false, true},
    {Command::EditRecord, false, false, true},
    {Command::Merge, true, true, true},
    {Command::Statistics, false, false, true},
    {Command::Search, false, false, true},
    {Command::Preview, false, false, true},
    {Command::Print, false, false, true},
    {Command::Exit, true, true, true},
    {Command::Institution, true, true, true},
    {Command::SpecialityCatalog, true, true, true},
    {Command::ExportXml, false, false, true},
    {Command::About, true, true, true},
    {Command::Manual, true, true, true},
    {Command::VisibleColumns, true, true, true},
    {Command::ImportTable, false, true, true},
    {Command::ExportTable, false, false, true},
    // Only while the history has a change to take back or make again (see enabledIn below).
    {Command::Undo, false, true, true},
    {Command::Redo, false, true, true},
};

constexpr bool switchesInCommandOrder()
{
    if (std::size(CommandSwitches) != size_t(CommandCount))
        return false;
    for (int i = 0; i < CommandCount; ++i)
        if (CommandSwitches[i].command != Command(i))
            return false;
    return true;
}
static_assert(switchesInCommandOrder(), "one row of CommandSwitches per Command, in its order");

constexpr bool enabledIn(Command command, RegisterPhase phase)
{
    const CommandSwitch& c = CommandSwitches[int(command)];
    switch (phase) {
    case RegisterPhase::Closed:
        return c.closed;
    case RegisterPhase::Empty:
        return c.empty;
    case RegisterPhase::Filled:
        return c.filled;
    }
    return false;
}

// A register opened read-only (another holds it, or it cannot be locked) takes no change that
// it could never save: adding, editing, deleting and importing records are off. Save stays, to
// say why.
constexpr bool changesTheRegister(Command command)
{
    return command == Command::AddRecord || command == Command::EditRecord ||
           command == Command::DeleteRecord || command == Command::ImportTable ||
           command == Command::Undo || command == Command::Redo;
}

constexpr bool enabledIn(Command command, RegisterPhase phase, bool readOnly)
{
    return enabledIn(command, phase) && !(readOnly && changesTheRegister(command));
}

// What the register's change history offers: undo and redo are enabled only when it has a
// change to take back or to make again.
struct HistoryOffer
{
    bool undo = false;
    bool redo = false;
};

constexpr bool enabledIn(Command command, RegisterPhase phase, bool readOnly, HistoryOffer history)
{
    if (command == Command::Undo && !history.undo)
        return false;
    if (command == Command::Redo && !history.redo)
        return false;
    return enabledIn(command, phase, readOnly);
}

} // namespace veritan
