// Which commands of the main window are enabled: a register is closed, open and empty, or open
// with rows in the list.
#pragma once

#include <QString>

namespace veritan {

enum class RegisterPhase { Closed, Empty, Filled };

RegisterPhase registerPhase(const QString& currentFileName, qsizetype rowCount);

// The commands that updateCommandStates switches, by the object names of their toolbar button and
// menu item (either may be absent).
struct SwitchedCommand
{
    const char* button;
    const char* menuItem;
    bool closed, empty, filled;
};

inline constexpr SwitchedCommand SwitchedCommands[] = {
    {"NewFileButton", "NewIt", true, false, false},
    {"OpenFileButton", "OpenIt", true, false, false},
    {nullptr, "ImportFromZelk", true, false, false},
    {"SaveFileButton", "SaveIt", false, true, true},
    {"CloseItButton", "CloseIt", false, true, true},
    {"AddRecordButton", "AddIt", false, true, true},
    {"DeleteRecordButton", "DelIt", false, false, true},
    {"EditButton", "EditIt", false, false, true},
    {"FileStatisticButton", "StatIt", false, false, true},
    {"SearchButton", nullptr, false, false, true},
    {"PreViewButton", "PreviewIt", false, false, true},
    {"PrintButton", "PrintIt", false, false, true},
    {nullptr, "Export_to_XML", false, false, true},
};

inline bool enabledIn(const SwitchedCommand& c, RegisterPhase phase)
{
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

} // namespace veritan
