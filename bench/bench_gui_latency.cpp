// How long the main window goes without answering while it works on a large register: a timer
// asks to run every 10 ms, and the longest wait between two of its runs (the event loop did
// nothing meanwhile) is taken for each command, run as its button runs it, on the offscreen
// platform: open, a search that finds nothing, a search for the last row, statistics, export,
// save and close. The register is copied into a temporary folder first (save, export and the
// statistics write beside it or into the working folder).
//   bench_gui_latency FILES_DIR FILE NEEDLE
// prints one line per command: "command=search_miss ms=... longest_stall_ms=..."
#include "app/RegisterCommands.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterModel.h"
#include "core/SilentOperator.h"
#include "register/RegisterState.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// The longest time between two runs of a 10 ms timer, or from the last run to the end.
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    qint64 stop()
    {
        tick();
        m_timer.stop();
        return m_longest;
    }

private:
    void tick()
    {
        m_longest = qMax(m_longest, m_since.elapsed());
        m_since.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: bench_gui_latency FILES_DIR FILE NEEDLE\n");
        return 2;
    }
    const QString filesDir = QFileInfo(args.at(1)).absoluteFilePath();
    const QFileInfo source(args.at(2));
    QTemporaryDir work;
    const QString file = work.filePath(source.fileName());
    if (!QFile::copy(source.absoluteFilePath(), file))
        return 1;
    QDir::setCurrent(work.path());

    veritan::SilentOperator op;
    veritan::MainWindow form(op, veritan::SettingsLocation(work.path(), filesDir));
    if (!form.started())
        return 1;
    form.show();
    QCoreApplication::processEvents();

    StallProbe probe;
    const auto measure = [&](const char* name, const std::function<void()>& command) {
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        probe.start();
        timer.start();
        command();
        const qint64 ms = timer.elapsed();
        std::printf("command=%s ms=%lld longest_stall_ms=%lld\n", name, static_cast<long long>(ms),
                    static_cast<long long>(probe.stop()));
        std::fflush(stdout);
    };
    const auto trigger = [&](const char* action) {
        form.findChild<QAction*>(QString::fromLatin1(action))->trigger();
    };
    const auto search = [&](const QString& text) {
        form.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(text);
        form.searchList();
        while (form.isSearching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };

    bool opened = false;
    measure("open", [&] {
        opened = form.commands().openPath(file);
        QCoreApplication::processEvents(); // the rows painted
    });
    if (!opened || form.model().rowCount() == 0)
        return 1;
    measure("search_miss", [&] { search(QStringLiteral("Нигденеттакого")); });
    measure("search_last", [&] { search(args.at(3)); });
    const int rows = form.model().rowCount();
    if (form.list().currentIndex().row() != rows - 1)
        std::fprintf(stderr, "search found row %d of %d\n", form.list().currentIndex().row() + 1,
                     rows);
    measure("stats", [&] { trigger("StatIt"); });
    measure("export", [&] { trigger("Export_to_XML"); });
    form.state().modified = true;
    measure("save", [&] { trigger("SaveIt"); });
    measure("close", [&] { trigger("CloseIt"); });
    return 0;
}
