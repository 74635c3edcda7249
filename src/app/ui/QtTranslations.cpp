#include "app/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace veritan {

bool installQtTranslations(QCoreApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // qt_ru gathers the catalogues of every module (qtbase_ru, qtmultimedia_ru, ...); a system
    // with qtbase_ru alone still gets the standard dialogs.
    for (const char* name : {"qt", "qtbase"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(russian, QLatin1String(name), QStringLiteral("_"), folder) &&
            app.installTranslator(translator))
            return true;
        delete translator;
    }
    return false;
}

} // namespace veritan
