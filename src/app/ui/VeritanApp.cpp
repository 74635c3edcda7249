#include "app/ui/VeritanApp.h"

#include "app/ui/MainWindow.h"
#include "app/ui/QtOperator.h"
#include "app/ui/QtTranslations.h"
#include "reference/SampleCopies.h"
#include "reference/SettingsLocation.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace veritan {
namespace {

// What Qt left of the command line: at most one file. Returns the error line, or empty.
QString commandLineError(const QStringList& args)
{
    for (const QString& arg : args)
        if (arg.size() > 1 && arg.startsWith(u'-'))
            return QStringLiteral("veritan: неизвестный параметр \"") + arg + u'"';
    if (args.size() > 1)
        return QStringLiteral("veritan: лишний аргумент \"") + args.at(1) + u'"';
    return {};
}

} // namespace

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/veritan/icons/") + QString::number(size) +
                         QStringLiteral("/veritan.png"),
                     QSize(size, size));
    return icon;
}

int runVeritan(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The window program and veritan-cli share the user's data folder.
    QCoreApplication::setApplicationName(QStringLiteral("veritan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VERITAN_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromUtf16(DesktopFileName));
    QGuiApplication::setWindowIcon(applicationIcon());
    const QStringList args = app.arguments().mid(1);
    if (const QString error = commandLineError(args); !error.isEmpty()) {
        std::fprintf(stderr, "%s\nПодробнее: veritan --help\n", qPrintable(error));
        return 2;
    }
    installQtTranslations(app);

    const SettingsLocation location = SettingsLocation::forProgram(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    {
        // Asked before the main window loads the reference files, so that it reads the
        // samples the user chose to take.
        QtOperator op;
        offerNewerSamples(location, op);
    }
    MainWindow window(location);
    // A reference file that is missing or unreadable has been reported; the application ends.
    if (!window.started())
        return 1;
    window.show();
    // "veritan FILE" (the file manager's "open with") opens FILE once the window is up.
    // QApplication has taken its own options out of argv.
    if (!args.isEmpty() && argc > 1) {
        const QByteArray name(argv[1]);
        QTimer::singleShot(0, &window, [&window, name] { window.openFromCommandLine(name); });
    }
    return app.exec();
}

} // namespace veritan
