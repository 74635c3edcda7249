// The main window on a screen with room for its bars: it opens whole and centred, as wide as its
// toolbar and filter bar need, every button and choice box whole. The offscreen screen of the
// other tests is narrower than those bars, so this test gives itself a wider one.
#include "support/MainWindowSession.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace veritan;
using namespace veritan::test;

class MainWindowScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensWholeAndCentredWithItsBarsWhole()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(area.size(), QSize(1280, 800));
        MainWindowSession w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        const QRect frame = w.form->frameGeometry();
        const QString shown =
            u"%1,%2 %3x%4"_qs.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
        QVERIFY2(area.contains(frame), qPrintable(shown));
        QVERIFY2((frame.center() - area.center()).manhattanLength() < 40, qPrintable(shown));
        // No button behind the toolbar's extension, no choice box narrower than its text.
        const QToolBar* toolBar = w.form->findChild<QToolBar*>(u"ToolBar1"_qs);
        QVERIFY(toolBar->width() >= toolBar->sizeHint().width());
        const auto* bar = w.form->findChild<QWidget*>(u"FilterBar"_qs);
        for (const QComboBox* box : bar->findChildren<QComboBox*>())
            QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->objectName()));
    }
};

int main(int argc, char** argv)
{
    // The offscreen platform takes its screens from a file named before the application starts.
    QTemporaryDir dir;
    const QString config = dir.filePath(u"screens.json"_qs);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1280,
                       "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96}]})") < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    MainWindowScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_main_window_screen.moc"
