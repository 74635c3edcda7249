// Delete and its undo in the main window on a large register, on the offscreen platform, opened
// for editing (so each change goes to the recovery journal and waits for the disk): the time of
// each command from its action to the list repainted, for records spread over the register, and
// the check of the findings panel that follows each change (on a thread of its own), until its
// findings show.
//   bench_gui_undo FILES_DIR FILE [PAIRS]
// prints "delete_median_ms=... undo_median_ms=..."
#include "app/RegisterCommands.h"
#include "app/ui/FindingsPanel.h"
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
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Says yes to the delete question, and to nothing else.
class DeletingOperator final : public veritan::SilentOperator
{
public:
    bool confirm(const QString& text) override
    {
        return text.startsWith(QStringLiteral("Удалить"));
    }
    void message(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void reportError(const QString& command, const QString& what) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(command), qPrintable(what));
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_gui_undo FILES_DIR FILE [PAIRS]\n");
        return 2;
    }
    const int pairs = args.size() > 3 ? qMax(1, args.at(3).toInt()) : 9;
    const QString filesDir = QFileInfo(args.at(1)).absoluteFilePath();
    QTemporaryDir work;
    // A copy of its own: the journal goes beside it.
    const QString copy = work.filePath(QStringLiteral("bench.diplom"));
    if (!QFile::copy(args.at(2), copy))
        return 1;
    QDir::setCurrent(work.path());
    DeletingOperator op;
    veritan::MainWindow form(op, veritan::SettingsLocation(work.path(), filesDir));
    if (!form.started())
        return 1;
    form.resize(1200, 800);
    form.show();
    QCoreApplication::processEvents();
    if (!form.commands().openPath(copy))
        return 1;
    QCoreApplication::processEvents();
    QAction* remove = form.findChild<QAction*>(QStringLiteral("DelIt"));
    QAction* undo = form.findChild<QAction*>(QStringLiteral("UndoIt"));
    const int rows = form.model().rowCount();
    std::vector<double> deletes, undos, checks;
    for (int k = 0; k < pairs; ++k) {
        const int row = int(qint64(rows) * (2 * k + 1) / (2 * pairs));
        form.list().setCurrentIndex(form.model().index(row, 0));
        QElapsedTimer t;
        t.start();
        remove->trigger();
        form.list().viewport()->repaint();
        deletes.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // The panel checks the register again on a thread of its own: until its findings show.
        while (form.findings().isVisible() && !form.findings().isCurrent())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        checks.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        undo->trigger();
        form.list().viewport()->repaint();
        undos.push_back(t.nsecsElapsed() / 1e6);
        // The next delete starts once the check after the undo is done, as this one did.
        QCoreApplication::processEvents();
        while (form.findings().isVisible() && !form.findings().isCurrent())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (form.model().rowCount() != rows) {
            std::fprintf(stderr, "the undo left %d rows of %d\n", form.model().rowCount(), rows);
            return 1;
        }
    }
    for (int k = 0; k < pairs; ++k)
        std::printf("pair %d: delete %.1f ms, undo %.1f ms, check after the change %.1f ms\n",
                    k + 1, deletes[size_t(k)], undos[size_t(k)], checks[size_t(k)]);
    std::printf("records=%d delete_median_ms=%.1f undo_median_ms=%.1f check_median_ms=%.1f\n", rows,
                median(deletes), median(undos), median(checks));
    form.state().modified = false;
    return 0;
}
