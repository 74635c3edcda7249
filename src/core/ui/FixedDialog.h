// The fixed-size dialogs share their set-up: name, caption, client size, the 8 pt font their
// layout was drawn for, and a title bar with the close button alone (nothing to minimise or
// maximise in a dialog of fixed size), and a place whole on the screen.
#pragma once

#include "core/ui/ScreenFit.h"

#include <QDialog>
#include <QFont>
#include <QString>

namespace veritan {

inline void setUpFixedDialog(QDialog& dialog, const char* objectName, const QString& caption,
                             int width, int height)
{
    dialog.setObjectName(QLatin1String(objectName));
    dialog.setWindowTitle(caption);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setFixedSize(width, height);
    QFont small = dialog.font();
    small.setPointSize(8);
    dialog.setFont(small);
    fitOnScreen(dialog, dialog.parentWidget());
}

} // namespace veritan
