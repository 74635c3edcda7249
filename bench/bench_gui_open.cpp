// Opens a register in the main window on the offscreen platform and measures how long it takes
// until its rows are shown sorted by patronymic, and a search whose text only the last shown
// row holds.
//   bench_gui_open FILES_DIR FILE NEEDLE
// prints "open_ms=... search_last_ms=..."
#include "app/RegisterCommands.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterModel.h"
#include "core/SilentOperator.h"
#include "register/RegisterState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Answers nothing: the benchmark runs unattended, but what it is told goes to standard error.
class SilentOperator final : public veritan::SilentOperator
{
public:
    void message(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void reportError(const QString& command, const QString& what) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(command), qPrintable(what));
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: bench_gui_open FILES_DIR FILE NEEDLE\n");
        return 2;
    }
    const QString filesDir = QFileInfo(args.at(1)).absoluteFilePath();
    const QString file = QFileInfo(args.at(2)).absoluteFilePath();
    // "Error.txt" of the redraw goes to a folder of its own.
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    SilentOperator op;
    veritan::MainWindow form(op, veritan::SettingsLocation(work.path(), filesDir));
    if (!form.started())
        return 1;
    form.show();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    if (!form.commands().openPath(file))
        return 1;
    QCoreApplication::processEvents(); // the rows painted
    const qint64 openMs = timer.elapsed();
    const int rows = form.model().rowCount();
    if (rows == 0 || form.model().sortColumn() != 5)
        return 1;

    form.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(args.at(3));
    timer.restart();
    form.searchList();
    // The search runs in the background; its hit arrives as an event.
    while (form.isSearching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 searchMs = timer.elapsed();
    const int found = form.list().currentIndex().row();
    if (found != rows - 1)
        std::fprintf(stderr, "search found row %d of %d\n", found + 1, rows);

    std::printf("open_ms=%lld search_last_ms=%lld\n", static_cast<long long>(openMs),
                static_cast<long long>(searchMs));
    // Nothing is asked on the way out.
    form.state().modified = false;
    return found == rows - 1 ? 0 : 1;
}
