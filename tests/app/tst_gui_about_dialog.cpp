// The About window: the logo it shows with and without the logo file, and that a click anywhere
// closes it; the manual command hands the manual's path to the desktop.
#include "app/UserManual.h"
#include "app/ui/AboutDialog.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// A temporary application folder with its "Files" folder, and the operator that records messages
// and opened documents. Files must be put in place before an AboutDialog is built, since the logo
// is read, and its absence reported, in the constructor.
struct Fixture
{
    // Members are constructed before this body runs, so dir already has its path although it is
    // declared further down. The folder must exist because saving an image into it does not create
    // it.
    Fixture() { QDir().mkpath(filesDir()); }
    QString filesDir() const { return QDir(dir.path()).filePath(QStringLiteral("Files")); }
    SettingsLocation location() const { return SettingsLocation(dir.path(), filesDir()); }
    QTemporaryDir dir;
    ScriptedOperator op;
};

// The label is found by its object name, so renaming it in the form breaks these tests. The pixmap
// is turned into a QImage because images can be compared by content.
QImage shownLogo(const AboutDialog& form)
{
    return form.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().toImage();
}

} // namespace

class AboutDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutLogoFileTheBuiltInLogoStays()
    {
        Fixture f;
        AboutDialog form(f.location(), f.op);
        QCOMPARE(f.op.messages,
                 QStringList{SettingsLocation::missingFileMessage(QStringLiteral("logo.bmp"))});
        QCOMPARE(shownLogo(form), QPixmap(AboutDialog::builtInLogoPath()).toImage());
        // Two null images compare equal, so without this check a missing built-in logo would pass
        // the comparison above.
        QVERIFY(!shownLogo(form).isNull());
        QCOMPARE(form.windowTitle(), QStringLiteral("О программе \"Веритан\""));
        QCOMPARE(form.size(), QSize(336, 322));
        // The title bar has the close box, and nothing to minimise or maximise.
        QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(
            !(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label4"))->text(),
                 QStringLiteral("версия от 01.10.2009"));
    }

    void logoFileReplacesTheBuiltInLogo()
    {
        Fixture f;
        QImage own(414, 79, QImage::Format_RGB32);
        // A plain colour makes one pixel enough to tell this picture from the built-in logo.
        own.fill(Qt::darkGreen);
        QVERIFY(own.save(f.location().path(QStringLiteral("logo.bmp")), "BMP"));
        AboutDialog form(f.location(), f.op);
        QVERIFY(f.op.messages.isEmpty());
        QCOMPARE(shownLogo(form).size(), QSize(414, 79));
        QCOMPARE(shownLogo(form).pixelColor(10, 10), QColor(Qt::darkGreen));
    }

    void brokenLogoFileIsReportedAndTheBuiltInLogoStays()
    {
        Fixture f;
        // "BM" is the signature a BMP file starts with, but no valid header follows: the file is
        // found and then fails to load, which must give another message than a missing file.
        writeBytes(f.location().path(QStringLiteral("logo.bmp")), QByteArray("BMnot a picture"));
        AboutDialog form(f.location(), f.op);
        QCOMPARE(f.op.messages.size(), 1);
        QVERIFY(f.op.messages.first().startsWith(QStringLiteral("Рисунок \"logo.bmp\"")));
        QCOMPARE(shownLogo(form), QPixmap(AboutDialog::builtInLogoPath()).toImage());
    }

    void clickAnywhereCloses_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("organisation line") << QStringLiteral("Label8");
        QTest::newRow("description line") << QStringLiteral("Label11");
        QTest::newRow("logo") << QStringLiteral("Image1");
        QTest::newRow("version") << QStringLiteral("Label4");
        QTest::newRow("button") << QStringLiteral("Button1");
        QTest::newRow("window") << QString();
    }
    void clickAnywhereCloses()
    {
        QFETCH(QString, target);
        Fixture f;
        AboutDialog form(f.location(), f.op);
        form.show();
        // The window has to be on the screen before it is clicked, or the closing could not be
        // told from a window that was never shown.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget* w = target.isEmpty() ? &form : form.findChild<QWidget*>(target);
        QVERIFY(w);
        // The point is relative to the widget clicked. (4, 4) lies near a child's corner, and
        // (300, 200) lies within the 336 by 322 window.
        QTest::mouseClick(w, Qt::LeftButton, {},
                          target.isEmpty() ? QPoint(300, 200) : QPoint(4, 4));
        QVERIFY(!form.isVisible());
        // The click accepts the dialog whichever widget took it, the labels as well as the button.
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void manualGoesToTheDesktopWithoutAMessage()
    {
        Fixture f;
        openManual(f.location(), f.op);
        // The folder holds no manual at all, yet the path ending in ".doc" is handed on and no
        // message is given.
        QCOMPARE(f.op.openedDocuments,
                 QStringList{QDir(f.filesDir()).filePath(QStringLiteral("Инструкция.doc"))});
        QVERIFY(f.op.messages.isEmpty());
    }
};

// Widgets and pixmaps need a full QApplication, so the main function without a GUI will not do
// here.
QTEST_MAIN(AboutDialogTest)
#include "tst_gui_about_dialog.moc"
