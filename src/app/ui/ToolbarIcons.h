// The pictures of the main window's toolbar (32 × 32, indices 0 to 12 in toolbar order) and of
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
};

inline constexpr int ToolbarImageCount = 13;

QIcon toolbarIcon(ToolbarImage image);
QIcon columnsIcon(); // "Видимость столбцов"

} // namespace veritan
