/*
 * Looks for the HTML copy anew on each call; a folder of that name does not count, and the
 * document's path is then passed on untested.
 */
#include "app/UserManual.h"

#include "core/Operator.h"

#include <QDir>
#include <QFileInfo>

namespace veritan {

QString manualHtmlPath(const SettingsLocation& location)
{
    return QFileInfo(location.manualPath()).dir().filePath(QStringLiteral("Инструкция.html"));
}

void openManual(const SettingsLocation& location, Operator& op)
{
    const QString html = manualHtmlPath(location);
    if (QFileInfo(html).isFile())
        op.showManual(html);
    else
        op.openDocument(location.manualPath());
}

} // namespace veritan
