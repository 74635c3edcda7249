/*
 * Switches a file dialog to Qt's own widgets, fits its detail columns to their contents and
 * enlarges it where it is too small.
 */
#include "app/ui/FileDialogColumns.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace veritan {

void widenFileDialogColumns(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Found only in Qt's own dialog, hence the option first; without it the size stays unchanged
    // too.
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView* header = list->header();
    // Otherwise the last column would share the spare room with the name.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(60);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Wide enough for the date column and a name beside it.
    dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 440));
}

} // namespace veritan
