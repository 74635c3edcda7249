// The pictures of the main window's toolbar (32 × 32) and of
// the list's popup menu (16 × 16), drawn at run time so that they scale with the screen.
#pragma once

#include <QIcon>

namespace veritan {

enum class ToolbarImage {
    NewFile,
    OpenFile,
    SaveFile,
    CloseFile,
    AddRecord,
    DeleteRecord,
    EditRecord,
    ContactFiles,
    Statistics,
    Search,
    Preview,
    Print,
    Exit,
    Undo,
    Redo,
};

inline constexpr int ToolbarImageCount = 15;

QIcon toolbarIcon(ToolbarImage image);
QIcon columnsIcon(); // "Видимость столбцов"

} // namespace veritan
