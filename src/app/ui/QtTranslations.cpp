#include "app/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace veritan {
namespace {

// Texts of Qt that its Russian catalogue lacks: the file dialog's type column says what an
// entry is through them ("Folder").
class MissingQtTexts final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct
        {
            const char* source;
            const char16_t* text;
        } texts[] = {{"Folder", u"Папка"},  {"File Folder", u"Папка"}, {"Drive", u"Диск"},
                     {"Shortcut", u"Ярлык"}, {"Alias", u"Ярлык"},      {"Unknown", u"Неизвестно"}};
        for (const auto& t : texts)
            if (qstrcmp(source, t.source) == 0)
                return QString::fromUtf16(t.text);
        return {};
    }
};

} // namespace

bool installQtTranslations(QCoreApplication& app)
{
    app.installTranslator(new MissingQtTexts(&app));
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
