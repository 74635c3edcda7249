// Where the windows open: each whole on the screen, however large it was made (the main window
// too, on a screen narrower than its bars); a report beside the main window or where the
// operator last left it, raised where it stands when shown again, and the duplicate lists
// without taking the keyboard focus.
#include "app/ui/HelpWindow.h"
#include "app/ui/QtOperator.h"
#include "app/ui/ReportWindow.h"
#include "core/ui/ScreenFit.h"
#include "io/Cp1251.h"
#include "support/Fixtures.h"
#include "support/MainWindowSession.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QString reportFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(u"Error.txt"_qs);
    writeBytes(path, cp1251::encode(u"Обнаружены записи о документах с одинаковой серией и номером.\r\n"_qs));
    return path;
}

} // namespace

class WindowPlacesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Windows made larger than the screen, or placed off it, open whole on it.
    void windowsFitTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("at");
        const QRect area = screenArea();
        QTest::newRow("taller than the screen, placed low")
            << QSize(area.width() / 2, area.height() + 200) << QPoint(10, area.height() / 2);
        QTest::newRow("wider than the screen") << QSize(area.width() + 300, 200) << QPoint(0, 0);
        QTest::newRow("fits, but hangs off the right edge")
            << QSize(300, 200) << QPoint(area.right() - 100, 20);
        QTest::newRow("not placed yet") << QSize(300, 200) << QPoint(-1, -1);
    }
    void windowsFitTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, at);
        QWidget window;
        window.resize(size);
        if (at.x() >= 0)
            window.move(at);
        fitOnScreen(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(screenArea().contains(window.frameGeometry()),
                 qPrintable(u"%1,%2 %3x%4"_qs.arg(window.x()).arg(window.y())
                                .arg(window.width()).arg(window.height())));
        // Centred, as far as the frame the window manager adds was guessed right.
        if (at.x() < 0)
            QVERIFY((window.frameGeometry().center() - screenArea().center()).manhattanLength() < 40);
    }

    // The help window and the statistics window are larger than a small screen.
    void helpAndStatisticsFitTheScreen()
    {
        QTemporaryDir dir;
        const QString manual = dir.filePath(u"Инструкция.html"_qs);
        writeBytes(manual, "<html><body><h1>1</h1><p>x</p></body></html>");
        QWidget main;
        main.resize(300, 200);
        main.show();
        QtOperator op(&main);
        op.showManual(manual);
        QVERIFY(screenArea().contains(op.helpWindow()->frameGeometry()));
        op.showReport(ReportKind::Statistics, reportFile(dir));
        QVERIFY(screenArea().contains(op.reportWindow(ReportKind::Statistics)->frameGeometry()));
    }

    // The main window's toolbar and filter bar need more than a small screen's width: the
    // filter bar's boxes give way, and the window opens whole on it.
    void mainWindowFitsANarrowScreen()
    {
        MainWindowSession w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        const QRect frame = w.form->frameGeometry();
        QVERIFY2(screenArea().contains(frame), qPrintable(u"%1,%2 %3x%4"_qs.arg(frame.x())
                                                              .arg(frame.y())
                                                              .arg(frame.width())
                                                              .arg(frame.height())));
    }

    void beside_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QString>("side");
        const QRect area = screenArea();
        QTest::newRow("room on the right")
            << QRect(area.left(), area.top(), 300, 300) << u"right"_qs;
        QTest::newRow("room on the left only")
            << QRect(area.right() + 1 - 320, area.top(), 300, 300) << u"left"_qs;
        QTest::newRow("room below only")
            << QRect(area.left(), area.top(), area.width() - 40, 200) << u"below"_qs;
        QTest::newRow("no room: at the wider side's edge")
            << QRect(area.left() + 50, area.top() + 10, area.width() - 150, area.height() - 40)
            << u"edge"_qs;
    }
    void beside()
    {
        QFETCH(QRect, anchor);
        QFETCH(QString, side);
        QWidget main;
        main.setGeometry(anchor);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget report;
        report.resize(300, 200);
        report.show();
        QVERIFY(QTest::qWaitForWindowExposed(&report));
        const QRect m = main.frameGeometry();
        const QSize outer = report.frameGeometry().size();
        const QRect area = screenArea();
        const QPoint placed = placeBeside(report, main);
        QVERIFY(area.contains(QRect(placed, outer)));
        if (side == u"right")
            QCOMPARE(placed, QPoint(m.right() + 1, m.top()));
        else if (side == u"left")
            QCOMPARE(placed, QPoint(m.left() - outer.width(), m.top()));
        else if (side == u"below")
            QCOMPARE(placed, QPoint(m.left(), m.bottom() + 1));
        else
            QCOMPARE(placed, QPoint(area.right() + 1 - outer.width(), m.top()));
    }

    // A report window opens where the operator left it last time, even in a later run, and is
    // raised where it stands when its report comes again. The duplicate lists come unasked and
    // do not take the focus; the statistics are asked for and do.
    void reportWindowKeepsItsPlace_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("takesFocus");
        QTest::newRow("list duplicates") << int(ReportKind::ListDuplicates) << false;
        QTest::newRow("import duplicates") << int(ReportKind::ImportDuplicates) << false;
        QTest::newRow("statistics") << int(ReportKind::Statistics) << true;
    }
    void reportWindowKeepsItsPlace()
    {
        QFETCH(int, kind);
        QFETCH(bool, takesFocus);
        QTemporaryDir dir;
        const QString report = reportFile(dir);
        const QString places = dir.filePath(u"windows.ini"_qs);
        QWidget main;
        main.resize(300, 200);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QPoint left(screenArea().left() + 40, screenArea().top() + 30);
        {
            QtOperator op(&main);
            op.rememberWindowPlaces(places);
            op.showReport(ReportKind(kind), report);
            ReportWindow* window = op.reportWindow(ReportKind(kind));
            QVERIFY(window && window->isVisible());
            QCOMPARE(window->testAttribute(Qt::WA_ShowWithoutActivating), !takesFocus);
            QVERIFY(screenArea().contains(window->frameGeometry()));
            window->resize(560, 420);
            window->move(left);
            QVERIFY2(QTest::qWaitFor([&] { return window->pos() == left; }),
                     qPrintable(u"%1,%2"_qs.arg(window->pos().x()).arg(window->pos().y())));
            // Shown again: read anew, raised, not moved.
            op.showReport(ReportKind(kind), report);
            QCOMPARE(window->pos(), left);
            window->close();
        }
        // The next run of the program.
        QtOperator op(&main);
        op.rememberWindowPlaces(places);
        op.showReport(ReportKind(kind), report);
        ReportWindow* window = op.reportWindow(ReportKind(kind));
        QVERIFY2(QTest::qWaitFor([&] { return window->pos() == left; }, 2000),
                 qPrintable(u"%1,%2 %3"_qs.arg(window->pos().x()).arg(window->pos().y())
                                .arg(QSettings(places, QSettings::IniFormat).allKeys().join(u','))));
        QCOMPARE(window->size(), QSize(560, 420));
    }
};

QTEST_MAIN(WindowPlacesTest)
#include "tst_gui_window_places.moc"
