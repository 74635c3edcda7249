// The filter bar of the main window on a large register, on the offscreen platform: for every
// keystroke of a text typed into the filter box, the time from the key to the list repainted
// with the rows it keeps; then the same for a year chosen and for "Только записи с замечаниями"
// switched on (the check of every record runs first when its findings are not yet known).
//   bench_gui_filter FILES_DIR FILE TEXT
// prints one line per step and "filter_key_max_ms=..."
#include "app/RegisterCommands.h"
#include "app/ui/FindingsPanel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterModel.h"
#include "core/SilentOperator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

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

// Counts the paints of the list, to tell that a step's events painted it.
class PaintCounter final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

PaintCounter* listPaints = nullptr;

// What one step costs until the list is painted again: the step, then the events it left,
// among them the paint. A step whose events did not paint the list is painted at once.
double timed(veritan::MainWindow& form, const std::function<void()>& step)
{
    QElapsedTimer t;
    t.start();
    const int before = listPaints->paints;
    step();
    QCoreApplication::processEvents();
    if (listPaints->paints == before)
        form.list().viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: bench_gui_filter FILES_DIR FILE TEXT\n");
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
    form.resize(1200, 800);
    PaintCounter counter;
    listPaints = &counter;
    form.list().viewport()->installEventFilter(&counter);
    form.show();
    QCoreApplication::processEvents();
    if (!form.commands().openPath(file, veritan::RegisterAccess::Read))
        return 1;
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents(); // the rows painted
    // The findings panel checks on a thread of its own: until its findings show.
    while (form.findings().isVisible() && !form.findings().isCurrent())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::printf("records=%d first check and paint after the open: %.1f ms\n",
                form.model().rowCount(), t.nsecsElapsed() / 1e6);

    auto* text = form.findChild<QLineEdit*>(QStringLiteral("FilterText"));
    text->setFocus();
    double worst = 0;
    QString typed;
    for (const QChar c : args.at(3)) {
        typed += c;
        const double ms = timed(form, [&] {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(text, &press);
            QCoreApplication::sendEvent(text, &release);
        });
        worst = std::max(worst, ms);
        std::printf("key %-20s %8.1f ms  shown %d\n", qPrintable(typed), ms,
                    form.model().rowCount());
    }
    const double cleared = timed(form, [&] { text->clear(); });
    worst = std::max(worst, cleared);
    std::printf("text cleared           %8.1f ms  shown %d\n", cleared, form.model().rowCount());

    auto* years = form.findChild<QComboBox*>(QStringLiteral("FilterYear"));
    const double year = timed(form, [&] { years->setCurrentIndex(years->count() / 2); });
    std::printf("year %s chosen        %8.1f ms  shown %d\n", qPrintable(years->currentText()),
                year, form.model().rowCount());
    timed(form, [&] { years->setCurrentIndex(0); });

    // The panel's findings are current after the open: the switch only filters. Then once more
    // with the findings out of date, as after a change: the check runs first.
    auto* findings = form.findChild<QCheckBox*>(QStringLiteral("FilterFindings"));
    const double marked = timed(form, [&] { findings->setChecked(true); });
    std::printf("records with findings  %8.1f ms  shown %d\n", marked, form.model().rowCount());
    timed(form, [&] { findings->setChecked(false); });
    form.findings().registerChanged();
    const double checked = timed(form, [&] { findings->setChecked(true); });
    std::printf("the same, checked first %7.1f ms  shown %d\n", checked, form.model().rowCount());
    std::printf("filter_key_max_ms=%.1f\n", worst);
    form.state().modified = false;
    return 0;
}
