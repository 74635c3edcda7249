// The merge's file chooser on Qt's own file dialog, as the window application shows it: every
// name typed or picked is merged, registers, older files and exchange files alike, in the
// order given; the dialog speaks Russian.
#include "app/ui/QtOperator.h"
#include "app/ui/QtTranslations.h"
#include "core/Progress.h"
#include "merge/MergeCommand.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/RegisterFile.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

namespace {

// Builds one register line of sixteen fields. The number goes into the first field, which the test
// reads back from the merged file to tell the records apart, and again into the eleventh; the rest
// is the same for every file.
QString registerLine(const QString& regNum)
{
    return joinedFields({regNum, u"0"_s, u"0"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"2000"_s,
                         u"2005"_s, u"30.06.2005"_s, u"ВС"_s, regNum, u"-"_s, u"Спец"_s, u"Спз"_s,
                         u"Квал"_s, u"1"_s});
}

// An older file of one record whose institution is in the sample classifier.
QStringList tarvikLines(const QString& regNum)
{
    // Each of the four tables before ~DIP~ has a single entry numbered 1, and the record under
    // ~DIP~ ends in four fields that are all 1. The record's number stands first here too, so the
    // merged line can be recognised the same way as one from a register.
    return {
        u"~VUZ~"_s,
        joinedFields({u"1"_s, u"Северо-Западный государственный технический университет"_s}),
        u"~SPEC~"_s,
        joinedFields({u"1"_s, u"Право"_s}),
        u"~SP~"_s,
        joinedFields({u"1"_s, u"Гражданское"_s}),
        u"~KW~"_s,
        joinedFields({u"1"_s, u"Юрист"_s}),
        u"~DIP~"_s,
        joinedFields({regNum, u"Диплом"_s, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"1999"_s,
                      u"2004"_s, u"30.06.2004"_s, u"Б"_s, regNum, u"1"_s, u"1"_s, u"1"_s, u"1"_s})};
}

// Waits, inside a step, until the dialog's list shows the folder's files.
QListView* loadedList(QWidget* dialog, int rows)
{
    // The operator works in the dialog: it is the active window and keeps the keyboard focus.
    dialog->activateWindow();
    // An inactive window only gives a warning and the step goes on; it explains a later failure if
    // the clicks or keys then miss.
    if (!QTest::qWaitForWindowActive(dialog))
        qWarning("the file dialog is not active");
    auto* list = childOf<QListView>(dialog, u"listView"_s);
    // QFileSystemModel reads the folder in another thread and adds its rows as events are
    // processed, so the loop has to keep the event loop turning. After five seconds the list is
    // returned however many rows it has, and a name not in it then fails in pick().
    QDeadlineTimer deadline(5000);
    while (list->model()->rowCount(list->rootIndex()) < rows && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return list;
}

// Selects a file by a real click. With more set, Ctrl is held and the file joins the selection;
// without it the click starts a new one. A failed check leaves this function only, not the step
// that called it.
void pick(QListView* list, const QString& name, bool more)
{
    // The search starts at the first row of the folder shown and stops at the first hit. The match
    // is exact and includes the extension, so the caller passes "d.diplom", not "d".
    const QModelIndexList found = list->model()->match(
        list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    // The row has to be in view first: visualRect() gives its place relative to the viewport, and
    // a click at a point outside would miss it.
    list->scrollTo(found.first());
    // A click in the list takes the keyboard focus there, as a click by hand does.
    list->setFocus(Qt::MouseFocusReason);
    // Item views take mouse events on their viewport, so the click goes there and not to the list
    // itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton,
                      more ? Qt::ControlModifier : Qt::KeyboardModifiers(),
                      list->visualRect(found.first()).center());
}

} // namespace

// Runs a merge for each data row in a new temporary folder that is also the current one, and
// compares the numbers in the result with the expected order. The classifiers are shared by the
// rows; the folder and its files are not, so one row's output can't show up in the next row's
// dialog.
class MergeChooserTest : public QObject
{
    Q_OBJECT

    TempApp m_app;
    Classifiers m_classifiers;
    // Taken before the first init() changes the current folder, and restored after each row.
    QString m_previousDir;
    // Owned here: created in init() and deleted in cleanup(), once for each data row.
    QTemporaryDir* m_work = nullptr;

private Q_SLOTS:
    // The translations go in before any dialog is built, because the test compares the window
    // title and the button text in Russian.
    void initTestCase()
    {
        QVERIFY(installQtTranslations(*QCoreApplication::instance()));
        m_classifiers = m_app.loadClassifiers();
        m_previousDir = QDir::currentPath();
    }
    void init()
    {
        m_work = new QTemporaryDir;
        // The dialog opens on the current folder.
        QDir::setCurrent(m_work->path());
        // With old3.tarvik this makes five files, the number of rows loadedList() is told to wait
        // for. No data row chooses "b", so its number in the result would mean that an unchosen
        // file was merged.
        for (const QString& name : {u"a"_s, u"b"_s, u"c2"_s, u"d"_s})
            writeCp1251Lines(m_work->filePath(name + u".diplom"_s), {registerLine(name)});
        writeCp1251Lines(m_work->filePath(u"old3.tarvik"_s), tarvikLines(u"old3"_s));
    }
    void cleanup()
    {
        // The process leaves the folder before it is removed; otherwise its current directory
        // would no longer exist, and some systems would refuse the removal.
        QDir::setCurrent(m_previousDir);
        delete m_work;
    }

    // A row either picks or types its files, and "merged" lists the record numbers in the order
    // they should have in the result.
    void mergesWhatWasChosen_data()
    {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QString>("typed"); // typed after the picks, at the end of the name line
        QTest::addColumn<QStringList>("merged");
        QTest::newRow("typed registers and an older file")
            << QStringList() << u"\"a.diplom\" \"c2.diplom\" \"d.diplom\" \"old3.tarvik\""_s
            << QStringList{u"a"_s, u"c2"_s, u"d"_s, u"old3"_s};
        // This order is not alphabetical, so a merge that sorted its input would fail here.
        QTest::newRow("typed, older file first")
            << QStringList() << u"\"old3.tarvik\" \"d.diplom\" \"a.diplom\""_s
            << QStringList{u"old3"_s, u"d"_s, u"a"_s};
        QTest::newRow("picked in the list, in the order picked")
            << QStringList{u"d.diplom"_s, u"old3.tarvik"_s, u"a.diplom"_s} << QString()
            << QStringList{u"d"_s, u"old3"_s, u"a"_s};
    }
    void mergesWhatWasChosen()
    {
        QFETCH(QStringList, picked);
        QFETCH(QString, typed);
        QFETCH(QStringList, merged);
        QtOperator op;
        NullProgress progress;
        QString openText;
        // One step for each dialog, in the order they appear: the file chooser, then the prompt
        // for the result's name. They are set up before mergeRegisters() is called, since they
        // must act while that call is still running.
        ModalDriver driver{[&](QWidget* dialog) {
                               QCOMPARE(dialog->windowTitle(), u"Объединить файлы..."_s);
                               QListView* list = loadedList(dialog, 5);
                               for (qsizetype i = 0; i < picked.size(); ++i)
                                   pick(list, picked.at(i), i > 0);
                               auto* line = childOf<QLineEdit>(dialog, u"fileNameEdit"_s);
                               if (!typed.isEmpty()) {
                                   line->setFocus();
                                   // Moves the cursor to the end without selecting, so that typing
                                   // adds to the line and does not replace what is there.
                                   line->end(false);
                                   QTest::keyClicks(line, typed);
                               }
                               auto* buttons = childOf<QDialogButtonBox>(dialog, u"buttonBox"_s);
                               QPushButton* open = buttons->button(QDialogButtonBox::Open);
                               // Read before the click, because the click closes the dialog.
                               openText = open->text();
                               open->click();
                           },
                           [](QWidget* dialog) {
                               auto* input = qobject_cast<QInputDialog*>(dialog);
                               QVERIFY(input);
                               // The name is given without an extension; the result is then read
                               // from out.diplom in the temporary folder.
                               input->setTextValue(u"out"_s);
                               input->accept();
                           }};
        QCOMPARE(mergeRegisters(m_classifiers, op, progress), MergeOutcome::Merged);
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        // The ampersand marks the button's shortcut letter and is not part of the visible text.
        QCOMPARE(openText.remove(u'&'), u"Открыть"_s);

        // Collects the first field of each line. The whole lists are compared, so a missing, extra
        // or misplaced record fails.
        QStringList regNums;
        for (const QByteArray& line : readRegisterFile(m_work->filePath(u"out.diplom"_s)).lines)
            regNums.append(cp1251::decode(line.left(line.indexOf(FieldSeparator))));
        QCOMPARE(regNums, merged);
    }
};

QTEST_MAIN(MergeChooserTest)
#include "tst_gui_merge_chooser.moc"
