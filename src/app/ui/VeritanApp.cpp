#include "app/ui/VeritanApp.h"

#include "app/ui/MainWindow.h"
#include "reference/SettingsLocation.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace veritan {

int runVeritan(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The standard dialogs (file choice, print, preview) speak Russian like the rest.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);

    MainWindow window(SettingsLocation::besideExecutable(QCoreApplication::applicationDirPath()));
    // A reference file that is missing or unreadable has been reported; the application ends.
    if (!window.started())
        return 0;
    window.show();
    return app.exec();
}

} // namespace veritan
