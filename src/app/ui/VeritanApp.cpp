#include "app/ui/VeritanApp.h"

#include "app/ui/MainWindow.h"
#include "app/ui/QtTranslations.h"
#include "core/HeapGrowth.h"
#include "reference/SettingsLocation.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

namespace veritan {

int runVeritan(int argc, char** argv)
{
    growHeapsInLargeSteps();
    QApplication app(argc, argv);
    // The window program and veritan-cli share the user's data folder.
    QCoreApplication::setApplicationName(QStringLiteral("veritan"));
    installQtTranslations(app);

    MainWindow window(SettingsLocation::forProgram(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    // A reference file that is missing or unreadable has been reported; the application ends.
    if (!window.started())
        return 0;
    window.show();
    // "veritan FILE" (the file manager's "open with") opens FILE once the window is up.
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty()) {
        const QString path = args.first();
        QTimer::singleShot(0, &window, [&window, path] { window.openPath(path); });
    }
    return app.exec();
}

} // namespace veritan
