// The main window: command state, menu and toolbar, titles and status panels, search, sorting by
// a header, closing with unsaved changes, the progress window and the printout.
#include "app/CommandState.h"
#include "app/RegisterCommands.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/RegisterModel.h"
#include "app/ui/ReportWindow.h"
#include "reference/ClassifierFiles.h"
#include "io/Cp1251.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/MainWindowSession.h"
#include "support/ModalDriver.h"
#include "support/PdfText.h"
#include "support/ScriptedOperator.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>

using namespace veritan;
using namespace veritan::test;

namespace {

using Window = MainWindowSession;

// What each phase of the register enables, written out here rather than taken from the window's
// own table: per command the name of its menu item (main menu or the list's popup menu) and of
// its toolbar button, either absent, and whether the command is enabled with the register
// closed, open and empty, and open with rows; its menu item and its button both show that.
// Undo and redo need besides a change in the history to take back or to make again.
enum class Needs { Phase, ChangeToUndo, ChangeToRedo };

// A plain aggregate, so a table row is written as a braced list. The three phase flags are
// separate bool members so that a test route can pick the one that applies to it through a pointer
// to member.
struct ExpectedCommand
{
    Command command;
    // Null when the command has no menu item, as with Search; commandState then skips the menu
    // checks for that row.
    const char* menuItem;
    const char* button;
    bool closed, empty, filled;
    // Has a default, so that a row needs to name it only when the phase alone does not decide, as
    // for undo and redo.
    Needs needs = Needs::Phase;
};

// Test rows refer to an entry by its index here, not by its Command value, so the order is free.
// The size check below the table only counts entries, so each command has to appear exactly once.
const ExpectedCommand expectedCommands[] = {
    {Command::NewFile, "NewIt", "NewFileButton", true, false, false},
    {Command::OpenFile, "OpenIt", "OpenFileButton", true, false, false},
    {Command::ImportTarvik, "ImportFromZelk", nullptr, true, false, false},
    {Command::Save, "SaveIt", "SaveFileButton", false, true, true},
    {Command::Close, "CloseIt", "CloseItButton", false, true, true},
    {Command::AddRecord, "AddIt", "AddRecordButton", false, true, true},
    {Command::DeleteRecord, "DelIt", "DeleteRecordButton", false, false, true},
    {Command::EditRecord, "EditIt", "EditButton", false, false, true},
    {Command::Merge, "ContactIt", "ContactFilesButton", true, true, true},
    {Command::Statistics, "StatIt", "FileStatisticButton", false, false, true},
    {Command::Search, nullptr, "SearchButton", false, false, true},
    {Command::Preview, "PreviewIt", "PreViewButton", false, false, true},
    {Command::Print, "PrintIt", "PrintButton", false, false, true},
    {Command::Exit, "ExitIt", "CloseButton", true, true, true},
    {Command::Institution, "SchoolIt", nullptr, true, true, true},
    {Command::SpecialityCatalog, "N3", nullptr, true, true, true},
    {Command::ExportXml, "Export_to_XML", nullptr, false, false, true},
    {Command::About, "AboutIt", nullptr, true, true, true},
    {Command::Manual, "N2", nullptr, true, true, true},
    {Command::VisibleColumns, "ColumnViewOptions", nullptr, true, true, true},
    {Command::ImportTable, "ImportTableIt", nullptr, false, true, true},
    {Command::ExportTable, "ExportTableIt", nullptr, false, false, true},
    {Command::Undo, "UndoIt", "UndoButton", false, true, true, Needs::ChangeToUndo},
    {Command::Redo, "RedoIt", "RedoButton", false, true, true, Needs::ChangeToRedo},
};
// A command added to the window gets its expected states written here.
static_assert(std::size(expectedCommands) == size_t(CommandCount));

// Stored in the order Жуков, Андреев, Ежов, but listed by patronymic: Борисович, Викторович,
// Ильич. Row 0 of the list is therefore record 0002 and row 2 is record 0001; the row numbers
// expected by the tests below are rows of the list.
const QList<QByteArray> threeRecords{
    sampleRecord(u"0001"_qs, u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs),
    sampleRecord(u"0002"_qs, u"Андреев"_qs, u"Иван"_qs, u"Борисович"_qs),
    sampleRecord(u"0003"_qs, u"Ежов"_qs, u"Олег"_qs, u"Викторович"_qs),
};

} // namespace

// Qt Test runs each private slot as a test, calling it once for every row that the slot of the
// same name ending in _data has added. Each test builds its own window, so nothing carries over
// from one row to the next.
class MainWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Crosses 12 routes with the 24 table entries, which gives 288 rows. Each row replays its
    // route in a fresh window and checks a single command, so a failure names both the route and
    // the command.
    void commandState_data()
    {
        QTest::addColumn<QString>("steps");
        // An int is passed because QFETCH needs a type known to the meta-object system; the struct
        // itself is looked up again in the test.
        QTest::addColumn<int>("expected"); // a row of expectedCommands
        QTest::addColumn<bool>("enabled");
        const struct
        {
            const char* name;
            const char* steps;
            // Selects which of closed, empty or filled is read from the table entry once the steps
            // are done. For "last record deleted" it is empty, although the file was opened with a
            // row.
            bool ExpectedCommand::*phase;
            bool toUndo = false, toRedo = false; // what the history holds at the end
        } routes[] = {
            {"at start", "", &ExpectedCommand::closed},
            {"new register", "new", &ExpectedCommand::empty},
            {"empty file opened", "open-empty", &ExpectedCommand::empty},
            {"file with rows opened", "open", &ExpectedCommand::filled},
            {"closed again", "open close", &ExpectedCommand::closed},
            {"record deleted", "open delete", &ExpectedCommand::filled, true, false},
            {"delete taken back", "open delete undo", &ExpectedCommand::filled, false, true},
            {"delete made again", "open delete undo redo", &ExpectedCommand::filled, true, false},
            {"saved after a delete", "open delete save", &ExpectedCommand::filled, true, false},
            {"two deletes, one taken back", "open delete delete undo", &ExpectedCommand::filled,
             true, true},
            {"closed after a delete", "open delete close", &ExpectedCommand::closed},
            {"last record deleted", "open-one delete", &ExpectedCommand::empty, true, false},
        };
        for (const auto& route : routes)
            for (int i = 0; i < int(std::size(expectedCommands)); ++i) {
                const ExpectedCommand& e = expectedCommands[i];
                // Commands that depend on the phase alone are offered outright; undo and redo also
                // need their side of the history. After "open delete undo" the register is filled,
                // toUndo is false and toRedo is true, so undo is expected disabled and redo
                // enabled.
                const bool offered = e.needs == Needs::Phase ||
                                     (e.needs == Needs::ChangeToUndo ? route.toUndo : route.toRedo);
                // Search has no menu item, so its rows are labelled with the name of its button.
                QTest::addRow("%s: %s", route.name, e.menuItem ? e.menuItem : e.button)
                    << QString::fromLatin1(route.steps) << i << (e.*route.phase && offered);
            }
    }
    // Replays the route through the same actions a user triggers, then compares the window's own
    // answer, the menu item and the toolbar button with the expected state.
    void commandState()
    {
        QFETCH(QString, steps);
        QFETCH(int, expected);
        QFETCH(bool, enabled);
        const ExpectedCommand& e = expectedCommands[expected];
        Window w;
        // The route "at start" has an empty string and runs no step. A word that none of the
        // branches below knows is passed over without a failure, so a new step word needs its own
        // branch.
        for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
            if (step == u"new") {
                // The new command asks for a name while it runs, so the answer has to be queued
                // before the trigger.
                w.op.inputAnswers.enqueue(u"uni"_qs);
                w.action("NewIt")->trigger();
            } else if (step == u"open-empty") {
                QVERIFY(w.open({}));
            } else if (step == u"open") {
                QVERIFY(w.open(threeRecords));
            } else if (step == u"open-one") {
                QVERIFY(w.open(threeRecords.first(1)));
            } else if (step == u"close") {
                w.action("CloseIt")->trigger(); // not saved: the question is answered no
            } else if (step == u"delete") {
                // The row is selected anew for every delete, because a route can delete twice. Two
                // deletes out of three records still leave one, so the phase stays filled.
                w.form->list().setCurrentIndex(w.form->model().index(0, 0));
                w.op.confirmAnswers.enqueue(true);
                w.action("DelIt")->trigger();
            } else if (step == u"save") {
                w.action("SaveIt")->trigger();
            } else if (step == u"undo") {
                w.action("UndoIt")->trigger();
            } else if (step == u"redo") {
                w.action("RedoIt")->trigger();
            }
        }
        // Found by command here and compared by object name below, which ties each command to the
        // right item as well as to the right state.
        QAction* a = w.form->action(e.command);
        QVERIFY(a);
        QCOMPARE(w.form->commandEnabled(e.command), enabled);
        // Being attached to some QMenu is enough, so this also covers items that are in the list's
        // popup menu and not in the menu bar.
        if (e.menuItem) {
            QCOMPARE(a->objectName(), QString::fromLatin1(e.menuItem));
            const QObjectList shownBy = a->associatedObjects();
            QVERIFY(std::any_of(shownBy.begin(), shownBy.end(),
                                [](QObject* o) { return qobject_cast<QMenu*>(o); }));
            // The hidden legacy import reads as disabled whatever its state.
            if (a->isVisible())
                QCOMPARE(a->isEnabled(), enabled);
        }
        if (e.button) {
            auto* button = w.form->findChild<QToolButton*>(QString::fromLatin1(e.button));
            QVERIFY(button);
            // The button must carry the very same action as the menu item, so that one change of
            // state reaches both.
            QCOMPARE(button->defaultAction(), a);
            QCOMPARE(button->isEnabled(), enabled);
        }
        // The search box stays usable in every phase, even when the Search command itself is
        // disabled.
        QVERIFY(w.form->findChild<QLineEdit*>(u"Edit1"_qs)->isEnabled());
        QVERIFY(!w.action("ImportFromZelk")->isVisible());
        QVERIFY(w.op.errors.isEmpty());
    }

    // Flattens the menu bar into lines of the form name=caption, with items indented by two blanks
    // under their menu, so that order, nesting and captions are compared in one go.
    void menuOrderAndCaptions()
    {
        Window w;
        // An item not listed here yields an empty list from value(), so a shortcut given to any
        // other item fails the comparison below.
        const QHash<QString, QList<QKeySequence>> keysOf{
            {u"UndoIt"_qs, {QKeySequence(u"Ctrl+Z"_qs)}},
            {u"RedoIt"_qs, {QKeySequence(u"Ctrl+Shift+Z"_qs), QKeySequence(u"Ctrl+Y"_qs)}},
        };
        QStringList shown;
        for (QAction* top : w.form->menuBar()->actions()) {
            shown.append(top->menu()->objectName() + u'=' + top->text());
            for (QAction* item : top->menu()->actions()) {
                shown.append(u"  "_qs + item->objectName() + u'=' +
                             (item->isSeparator() ? u"-"_qs : item->text()));
                // Only undo and redo have keys of their own.
                QCOMPARE(item->shortcuts(), keysOf.value(item->objectName()));
                // No item shows a picture, not even one that is also a toolbar button.
                QVERIFY(item->icon().isNull());
            }
        }
        // ImportFromZelk is listed although it is invisible, since actions() returns hidden
        // actions too. ColumnViewOptions is absent because it is not an item of the menu bar.
        const QStringList expected{
            u"NastrIt=Настройки"_qs,
            u"  SchoolIt=Учреждение образования"_qs,
            u"  N3=Специальности и квалификации"_qs,
            u"FileIt=Файл"_qs,
            u"  NewIt=Новый"_qs,
            u"  OpenIt=Открыть"_qs,
            u"  ImportFromZelk=Импорт данных из tarvik"_qs,
            u"  ImportTableIt=Импорт из таблицы..."_qs,
            u"  ExportTableIt=Экспорт в таблицу..."_qs,
            u"  SaveIt=Сохранить"_qs,
            u"  CloseIt=Закрыть"_qs,
            u"  N16=-"_qs,
            u"  PreviewIt=Предварительный просмотр"_qs,
            u"  PrintIt=Печать"_qs,
            u"  N8=-"_qs,
            u"  ExitIt=Выход"_qs,
            u"PravkaIt=Правка"_qs,
            u"  UndoIt=Отменить"_qs,
            u"  RedoIt=Повторить"_qs,
            u"FormatIt=Формирование"_qs,
            u"  AddIt=Добавить"_qs,
            u"  EditIt=Исправить"_qs,
            u"  DelIt=Удалить"_qs,
            u"ServisIt=Сервис"_qs,
            u"  StatIt=Статистика"_qs,
            u"  ContactIt=Объединение файлов"_qs,
            u"  Export_to_XML=Экспорт в XML"_qs,
            u"  FindingsSeparator=-"_qs,
            u"  FindingsIt=Записи с замечаниями"_qs,
            u"HelpIt=Справка"_qs,
            u"  AboutIt=О программе"_qs,
            u"  N2=Помощь"_qs,
        };
        QCOMPARE(shown, expected);
        QCOMPARE(w.action("ContactIt")->statusTip(), u"Объединение файлов"_qs);
    }

    // The buttons keep their pictures, hints and names whatever the command state switched.
    void toolbarItemsAndHints_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::newRow("at start") << false;
        QTest::newRow("file with rows opened") << true;
    }
    // Collects one line per toolbar entry in order. Both data rows expect the same list, which
    // shows that enabling and disabling the commands leaves hints and names alone.
    void toolbarItemsAndHints()
    {
        QFETCH(bool, opened);
        Window w;
        if (opened)
            QVERIFY(w.open(threeRecords));
        w.form->show();
        // The buttons need their final geometry before positions inside them are mapped to the
        // screen and events are sent there.
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        auto* bar = w.form->findChild<QToolBar*>(u"ToolBar1"_qs);
        QVERIFY(bar);
        QStringList shown;
        for (QAction* a : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            // Separators and the entry that holds the search box have no QToolButton behind them;
            // they are recorded by the bare name of their action.
            if (!button) {
                shown.append(a->objectName());
                continue;
            }
            QString item = button->objectName() + u'=' + button->toolTip();
            // The tip is requested directly with a help event, which spares the test the hover
            // delay.
            QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(button, &help);
            // A tip that was shown fades out later; the one just asked for shows this hint.
            if (!QToolTip::isVisible() || QToolTip::text() != button->toolTip())
                item += u" (no tip shown)"_qs;
            QToolTip::hideText();
            shown.append(item);
            // actualSize never returns more than the requested size and can return less, so
            // equality means that the button has a picture filling the full 32 by 32.
            QCOMPARE(button->icon().actualSize(QSize(32, 32)), QSize(32, 32));
            // Hovering a button leaves the status bar as it is.
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), button->mapToGlobal(QPointF(4, 4)));
            QApplication::sendEvent(button, &enter);
            QCOMPARE(w.form->statusBar()->currentMessage(), QString());
        }
        // For PreViewButton and CloseButton the hint is set but asking for it brings up no tip,
        // and that is the expected result. A change that makes their tips appear has to change
        // these two lines.
        const QStringList expected{
            u"NewFileButton=Создать новый"_qs,
            u"OpenFileButton=Открыть файл"_qs,
            u"SaveFileButton=Сохранить файл"_qs,
            u"CloseItButton=Закрыть файл"_qs,
            u"ToolButton4"_qs,
            u"AddRecordButton=Добавить новую запись"_qs,
            u"DeleteRecordButton=Удалить"_qs,
            u"EditButton=Исправить запись"_qs,
            u"UndoDivider"_qs,
            u"UndoButton=Отменить"_qs,
            u"RedoButton=Повторить"_qs,
            u"ToolButton1"_qs,
            u"ContactFilesButton=Объединение файлов"_qs,
            u"FileStatisticButton=Статистика по файлу"_qs,
            u"ToolButton3"_qs,
            u"Panel1Action"_qs,
            u"SearchButton=Поиск"_qs,
            u"ToolButton6"_qs,
            u"PreViewButton=Просмотр документа (no tip shown)"_qs,
            u"PrintButton=Печать"_qs,
            u"ToolButton2"_qs,
            u"CloseButton=Выход (no tip shown)"_qs,
        };
        QCOMPARE(shown, expected);
        QCOMPARE(w.form->findChild<QLineEdit*>(u"Edit1"_qs)->text(), u"Диплом"_qs);
        QCOMPARE(w.form->findChild<QLineEdit*>(u"Edit1"_qs)->width(), 181);
    }

    // Follows one window through open, select, close and new, because the texts must also be
    // cleared again and not only be set.
    void titleAndStatusPanels()
    {
        Window w;
        QCOMPARE(w.form->windowTitle(), u"Веритан"_qs);
        // The name has two dots on purpose: the title keeps only what comes before the first one,
        // so uni.2009.diplom becomes "uni" and not "uni.2009".
        QVERIFY(w.open(threeRecords, u"uni.2009.diplom"_qs));
        QCOMPARE(w.form->windowTitle(), u"Веритан - \"uni\""_qs);
        QCOMPARE(w.form->statusText(0), u"Записей: 3"_qs);

        // Model rows count from zero and the status panel from one, so row 2 reads as record 3.
        w.form->list().setCurrentIndex(w.form->model().index(2, 0));
        QCOMPARE(w.form->statusText(1), u"Выбрана запись 3"_qs);

        w.action("CloseIt")->trigger();
        QCOMPARE(w.form->windowTitle(), u"Веритан"_qs);
        QCOMPARE(w.form->statusText(0), QString());
        QCOMPARE(w.form->statusText(1), QString());

        w.op.inputAnswers.enqueue(u"новый"_qs);
        w.action("NewIt")->trigger();
        QCOMPARE(w.form->windowTitle(), u"Веритан - \"новый\""_qs);
        // An open register without rows leaves the count panel blank; it does not show a zero.
        QCOMPARE(w.form->statusText(0), QString());
        QVERIFY(w.op.errors.isEmpty());
    }

    // The position is where the next search begins: one past the row of the last hit, and 0 after
    // a search that found nothing. A hit in row 0 leaves 1, a hit in row 2 leaves 3.
    void search_data()
    {
        QTest::addColumn<QList<QByteArray>>("records");
        QTest::addColumn<int>("hiddenColumn");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("startPosition");
        QTest::addColumn<QList<int>>("hits"); // row after each search, -1 when nothing found
        QTest::addColumn<int>("position");

        // Display order (by patronymic): Борисович, Викторович, Ильич.
        QTest::newRow("text twice in one row only: the same row both times")
            << QList<QByteArray>{sampleRecord(u"1"_qs, u"Андреев"_qs, u"Иван"_qs, u"Андреевич"_qs),
                                 sampleRecord(u"2"_qs, u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs)}
            << -1 << u"андреев"_qs << 0 << QList<int>{0, 0} << 1;
        // Борисович and Викторович match and Ильич does not. The third search starts at row 2,
        // wraps and finds row 0 again, which leaves position 1.
        QTest::newRow("upper-case needle, search goes on behind the last hit")
            << threeRecords << -1 << u"ОВИЧ"_qs << 0 << QList<int>{0, 1, 0} << 1;
        // Position 3 lies behind the last of the three rows, so the search has to start over from
        // row 0 to reach Жуков in row 2.
        QTest::newRow("wraps once from the first row")
            << threeRecords << -1 << u"Жуков"_qs << 3 << QList<int>{2} << 3;
        // Олег stands in column 4 of row 1, exactly where the search starts, so only the hidden
        // column can keep it from being found.
        QTest::newRow("hidden column is skipped")
            << threeRecords << 4 << u"Олег"_qs << 1 << QList<int>{-1} << 0;
        // An empty text is contained in every string, so this case has to be excluded explicitly
        // or the search would stop at the next row.
        QTest::newRow("empty needle matches nothing")
            << threeRecords << -1 << QString() << 2 << QList<int>{-1} << 0;
        // Ж alone does occur in the rows. If the second character were dropped in a conversion,
        // the needle would match Жуков.
        QTest::newRow("needle outside Windows-1251 matches nothing")
            << threeRecords << -1 << u"Ж日"_qs << 0 << QList<int>{-1} << 0;
        QTest::newRow("shown texts are searched, not stored ones")
            << threeRecords << -1 << u"не установлен"_qs << 0 << QList<int>{0} << 1;
    }
    // Hides a column if asked, brings the search to its start position and then checks the current
    // row after each search in turn.
    void search()
    {
        QFETCH(QList<QByteArray>, records);
        QFETCH(int, hiddenColumn);
        QFETCH(QString, needle);
        QFETCH(int, startPosition);
        QFETCH(QList<int>, hits);
        QFETCH(int, position);
        Window w;
        QVERIFY(w.open(records));
        // A value of -1 means that every column stays visible.
        if (hiddenColumn >= 0) {
            ColumnVisibility visible;
            visible.fill(true);
            visible[size_t(hiddenColumn)] = false;
            w.form->applyColumnVisibility(visible);
        }
        // The start position is reached with searches for a text of that row.
        for (int k = 0; k < startPosition; ++k)
            w.search(w.column(0).at(k));
        // Checks the setup itself, since the searches that follow mean nothing from a different
        // position.
        QCOMPARE(w.form->searchPosition(), qsizetype(startPosition));
        // A search without a hit must leave the selection here. It is taken once, before the first
        // search, so a data row cannot expect -1 after a hit.
        const int before = w.currentRow();
        for (const int expected : hits) {
            w.search(needle);
            QCOMPARE(w.currentRow(), expected < 0 ? before : expected);
        }
        QCOMPARE(w.form->searchPosition(), qsizetype(position));
    }

    // A save cleans every record on the worker threads and lets pending events run between
    // pieces; a repaint then must not read lines that the workers are replacing.
    void listReadsNothingWhileWorkersRewriteIt()
    {
        MainWindowSession w;
        QList<QByteArray> lines;
        // The number only has to keep the save busy long enough for the timer to fire during it.
        for (int i = 0; i < 60000; ++i) // trailing blanks: the clean-up rewrites every record
            lines.append(sampleRecord(QString::number(i + 1), u"Иванов "_qs, u"Иван "_qs,
                                      u"Иванович "_qs));
        QVERIFY(w.open(lines));
        auto* list = w.form->findChild<QTableView*>();
        QVERIFY(list);
        list->show();
        const QModelIndex first = w.form->model().index(0, 3);
        // The cell has data before the save, so an invalid value later can only come from the work
        // in progress.
        QVERIFY(first.data().isValid());
        int repaintsDuringWork = 0;
        bool readWhileWorking = false;
        QTimer poll;
        // With an interval of zero the timer fires whenever events are processed, so it gets its
        // turn each time the save lets pending events run.
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, [&] {
            const auto* wait = w.form->findChild<ProgressWindow*>();
            // Ticks outside the operation are ignored; reading the model is allowed then and would
            // set the flag wrongly.
            if (!wait || !wait->isShown())
                return;
            list->viewport()->repaint();
            ++repaintsDuringWork;
            // The flag is never reset, so a single valid read at any moment of the work is enough
            // to fail the test.
            readWhileWorking = readWhileWorking || first.data().isValid();
        });
        poll.start();
        w.action("SaveIt")->trigger();
        poll.stop();
        // Without this the test would also pass if the timer had never fired during the save.
        QVERIFY(repaintsDuringWork > 0);
        QVERIFY(!readWhileWorking);
        // The blank after Иванов is gone, which shows that the records really were rewritten and
        // that the model gives out data again afterwards.
        QCOMPARE(first.data().toString(), u"Иванов"_qs);
    }

    // The search runs in the background: typing in the search box, or a change of the rows,
    // drops it, and what it would have found is never shown.
    void typingOrChangedRowsDropTheSearch_data()
    {
        QTest::addColumn<bool>("typing");
        QTest::newRow("typing") << true;
        QTest::newRow("rows sorted again") << false;
    }
    // Starts a search that would hit row 2, interferes before any result is shown, and checks that
    // neither the selection nor the position moves.
    void typingOrChangedRowsDropTheSearch()
    {
        QFETCH(bool, typing);
        Window w;
        QVERIFY(w.open(threeRecords));
        auto* edit = w.form->findChild<QLineEdit*>(u"Edit1"_qs);
        edit->setText(u"Ильич"_qs);
        const int before = w.currentRow();
        w.action("SearchButton")->trigger();
        if (typing)
            edit->setText(u"Ильи"_qs);
        else
            w.form->model().sort(3);
        // The search has to be dropped at once, within the call that changed the text or the rows,
        // and not at some later turn of the event loop.
        QVERIFY(!w.form->isSearching());
        // Runs the event loop for a while, so that a result still on its way would arrive and be
        // noticed by the checks below.
        QTest::qWait(50);
        QCOMPARE(w.currentRow(), before);
        QCOMPARE(w.form->searchPosition(), qsizetype(0));
    }

    // Enter in the search box searches as the button does.
    void searchFromTheKeyboard()
    {
        Window w;
        QVERIFY(w.open(threeRecords));
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        auto* box = w.form->findChild<QLineEdit*>(u"Edit1"_qs);
        box->setFocus();
        box->setText(u"ежов"_qs);
        QTest::keyClick(box, Qt::Key_Return);
        // The key press only starts the search; this keeps processing events until it has
        // finished.
        QTRY_VERIFY(!w.form->isSearching());
        QCOMPARE(w.currentRow(), 1); // Ежов Олег Викторович, the second by patronymic
        QVERIFY(w.form->list().hasFocus());
    }

    // The position belongs to the window and not to the register. Ильич is in row 2, so it stands
    // at 3 and stays there when the file is closed and opened again.
    void searchPositionSurvivesCloseAndOpen()
    {
        Window w;
        QVERIFY(w.open(threeRecords));
        w.search(u"Ильич"_qs);
        QCOMPARE(w.form->searchPosition(), qsizetype(3));
        w.action("CloseIt")->trigger();
        QVERIFY(w.open(threeRecords));
        QCOMPARE(w.form->searchPosition(), qsizetype(3));
    }

    // The letters are chosen around Ё, whose code lies outside the run from А to Я. A comparison
    // by character code would put it before А, not between Е and Ж.
    void sortByHeader()
    {
        Window w;
        QVERIFY(w.open({sampleRecord(u"1"_qs, u"Жуков"_qs, u"А"_qs, u"Ё"_qs),
                        sampleRecord(u"2"_qs, u"Ёлкин"_qs, u"А"_qs, u"Е"_qs),
                        sampleRecord(u"3"_qs, u"Андреев"_qs, u"А"_qs, u"Я"_qs),
                        sampleRecord(u"4"_qs, u"Ежов"_qs, u"А"_qs, u"Ж"_qs)}));
        // At first by patronymic, ascending: Ё is a letter between Е and Ж.
        QCOMPARE(w.column(5), (QStringList{u"Е"_qs, u"Ё"_qs, u"Ж"_qs, u"Я"_qs}));

        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QHeaderView* header = w.form->list().horizontalHeader();
        // Ten pixels into the section keeps the click away from its edge, where a header takes the
        // mouse for resizing the column.
        const QPoint surname(header->sectionViewportPosition(3) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, surname);
        QCOMPARE(w.column(3), (QStringList{u"Андреев"_qs, u"Ежов"_qs, u"Ёлкин"_qs, u"Жуков"_qs}));
        // A second click on the same header reverses the order.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, surname);
        QCOMPARE(w.column(3), (QStringList{u"Жуков"_qs, u"Ёлкин"_qs, u"Ежов"_qs, u"Андреев"_qs}));
    }

    // The answers are given in the order of the questions: first whether to save, then, only after
    // a failed save, whether to close regardless.
    void closeWindow_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("fileRewritten");
        QTest::newRow("nothing changed: no question")
            << false << false << QList<bool>{} << 0 << true << false;
        QTest::newRow("changes, No: discarded")
            << true << false << QList<bool>{false} << 1 << true << false;
        QTest::newRow("changes, Yes: saved")
            << true << false << QList<bool>{true} << 1 << true << true;
        // The second answer is no, so the window stays open with its changes kept.
        QTest::newRow("save fails, stay")
            << true << true << QList<bool>{true, false} << 2 << false << false;
        QTest::newRow("save fails, leave anyway")
            << true << true << QList<bool>{true, true} << 2 << true << false;
    }
    void closeWindow()
    {
        QFETCH(bool, modified);
        QFETCH(bool, saveFails);
        QFETCH(QList<bool>, answers);
        QFETCH(int, questions);
        QFETCH(bool, closes);
        QFETCH(bool, fileRewritten);
        Window w;
        QVERIFY(w.open(threeRecords));
        // Remembered before the file name may be replaced below, so the comparison at the end
        // always reads the file that was opened.
        const QString path = w.form->state().fileName;
        const QByteArray before = readBytes(path);
        if (modified) {
            // The record goes straight into the state, past the add command, so the modified flag
            // has to be set by hand for the question to appear.
            w.form->state().records.append(
                sampleRecord(u"0004"_qs, u"Новиков"_qs, u"Ян"_qs, u"Ян"_qs));
            w.form->state().modified = true;
        }
        if (saveFails)
            w.form->state().fileName = w.app.path(u"missing/uni.diplom"_qs);
        for (bool a : answers)
            w.op.confirmAnswers.enqueue(a);
        w.form->show();
        // close() returns false when the window refuses the close event.
        QCOMPARE(w.form->close(), closes);
        QCOMPARE(w.op.questions.size(), questions);
        if (questions > 0)
            QCOMPARE(w.op.questions.first(), u"Сохранить файл \"uni\" перед закрытием?"_qs);
        if (questions > 1)
            QCOMPARE(w.op.questions.at(1),
                     u"Файл не сохранен. Закрыть программу без сохранения?"_qs);
        // Closing also closes the register, while staying leaves it open; the check below it makes
        // sure that the changes still count as unsaved.
        QCOMPARE(w.form->state().isOpen(), !closes);
        if (!closes)
            QVERIFY(w.form->state().modified);
        QCOMPARE(readBytes(path) != before, fileRewritten);
        // A failed save shows up as the second question here and not as an additional error
        // message.
        QVERIFY(w.op.errors.isEmpty());
    }

    // Deletes a record, shows the progress window and tries to get past it by closing the window
    // and by Ctrl+Z, then hides it and repeats the shortcut.
    void progressWindowHoldsOffInput()
    {
        Window w;
        QVERIFY(w.open(threeRecords));
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        // A change for the undo shortcut to take back.
        w.form->list().setCurrentIndex(w.form->model().index(0, 0));
        w.op.confirmAnswers.enqueue(true);
        w.action("DelIt")->trigger();
        QCOMPARE(w.form->state().records.size(), 2);
        ProgressWindow& wait = w.form->waitForm();
        auto* bar = w.form->findChild<QToolBar*>(u"ToolBar1"_qs);
        wait.show(u"Выполняется открытие файла"_qs);
        QVERIFY(!bar->isEnabled());
        QVERIFY(!w.form->menuBar()->isEnabled());
        QVERIFY(!w.form->list().isEnabled());
        // The window cannot be closed under the running operation, nor its register changed
        // by a shortcut of the window, which stays the active one.
        QVERIFY(!w.form->close());
        // Shortcuts reach only the active window. Activating it makes sure that the key is held
        // off by the operation and not merely lost for want of focus.
        QApplication::setActiveWindow(w.form.get());
        QTest::keyClick(w.form.get(), Qt::Key_Z, Qt::ControlModifier);
        // An undo that got through would bring the count back to 3.
        QCOMPARE(w.form->state().records.size(), 2);
        wait.setPosition(9);
        wait.show(u"Перерисовка..."_qs);
        // Showing the window again for the next stage starts the bar from 0 and replaces the text.
        QCOMPARE(wait.position(), 0);
        QCOMPARE(wait.text(), u"Перерисовка..."_qs);
        // One hide is enough after two calls of show, so the calls are not counted against each
        // other.
        wait.hide();
        QVERIFY(bar->isEnabled());
        QVERIFY(w.form->menuBar()->isEnabled());
        QVERIFY(w.form->list().isEnabled());
        // Commands the state disables stay disabled.
        QVERIFY(!w.form->action(Command::NewFile)->isEnabled());
        // Once the operation is over, the shortcut works again.
        QTest::keyClick(w.form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.form->state().records.size(), 3);
        // The refused close asked nothing either.
        QCOMPARE(w.op.questions.size(), 1); // the delete's
    }

    void failingCommand_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("report");
        QTest::newRow("standard exception") << 0 << u"Сохранить: диск полон"_qs;
        QTest::newRow("anything else thrown") << 1 << u"Сохранить: неизвестная ошибка"_qs;
    }
    // The command fails halfway, with the progress window up and a record already removed.
    // runCommand must catch whatever is thrown, report it behind the command's caption, return
    // false and leave the window usable.
    void failingCommand()
    {
        QFETCH(int, kind);
        QFETCH(QString, report);
        Window w;
        QVERIFY(w.open(threeRecords));
        w.form->show();
        const bool ok = w.form->runCommand(u"Сохранить"_qs, [&] {
            w.form->progress().show(u"Выполняется сохранение файла"_qs);
            // Changes the register without telling the model, so the row count at the end is right
            // only if the rows are refreshed after the failure too.
            w.form->state().records.removeLast();
            if (kind == 0)
                throw std::runtime_error("диск полон");
            // Not derived from std::exception, so there is no text to report and the general
            // wording is expected.
            throw 42;
        });
        QVERIFY(!ok);
        QCOMPARE(w.op.errors, QStringList{report});
        QVERIFY(!w.form->waitForm().isShown());
        QVERIFY(w.form->findChild<QToolBar*>(u"ToolBar1"_qs)->isEnabled());
        QVERIFY(w.form->list().isEnabled());
        // The rows show what the register holds now.
        QCOMPARE(w.form->model().rowCount(), 2);
    }

    void columnsAndAttributesAtStart_data()
    {
        QTest::addColumn<bool>("withFiles");
        QTest::newRow("saved columns and attributes") << true;
        QTest::newRow("no Columns.xml, no Attrib.xml") << false;
    }
    // Builds the window directly and not through the session, because the two files have to be in
    // place before the constructor reads them.
    void columnsAndAttributesAtStart()
    {
        QFETCH(bool, withFiles);
        TempApp app;
        // Every column visible is also what is expected when there is no Columns.xml.
        ColumnVisibility columns;
        columns.fill(true);
        if (withFiles) {
            columns[3] = columns[15] = false;
            writeBytes(app.location().path(u"Columns.xml"_qs), columnsFileContent(columns));
            writeBytes(app.location().path(u"Attrib.xml"_qs), attribFileContent({5, 2010}));
        }
        ScriptedOperator op;
        MainWindow form(op, app.location());
        QVERIFY(form.started());
        QVERIFY(form.columnVisibility() == columns);
        QCOMPARE(form.list().isColumnHidden(3), withFiles);
        // Without Attrib.xml the window starts with school 1 and the year 2007.
        QCOMPARE(form.state().currentSchoolId, withFiles ? 5 : 1);
        QCOMPARE(form.state().currentYear, withFiles ? 2010 : 2007);
    }

    // A missing classifier neither throws nor leaves a half-working window unnoticed: the
    // constructor returns, started() is false, and one message names the file.
    void missingClassifierEndsTheStart()
    {
        TempApp app;
        QVERIFY(QFile::remove(app.location().path(u"types.xml"_qs)));
        ScriptedOperator op;
        MainWindow form(op, app.location());
        QVERIFY(!form.started());
        QCOMPARE(op.messages.size(), 1);
        QVERIFY(op.messages.first().contains(u"types.xml"_qs));
    }

    void printsToPdf_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("severalPages");
        QTest::newRow("three rows") << 3 << false;
        QTest::newRow("more rows than a page holds") << 300 << true;
    }
    // Prints through a QPdfWriter and compares the page count that printList returns with the
    // pages found in the file.
    void printsToPdf()
    {
        QFETCH(int, records);
        QFETCH(bool, severalPages);
        Window w;
        QList<QByteArray> lines;
        for (int i = 0; i < records; ++i)
            lines.append(
                sampleRecord(QString::number(i), u"Фамилия"_qs, u"Имя"_qs, u"Отчество"_qs));
        QVERIFY(w.open(lines));
        const QString pdf = w.app.path(u"list.pdf"_qs);
        int pages = 0;
        {
            // The inner block ends the writer's life before the file is read, because the PDF is
            // completed only when the writer is destroyed.
            QPdfWriter writer(pdf);
            writer.setPageOrientation(QPageLayout::Landscape);
            pages = w.form->printList(writer);
        }
        QVERIFY(pages >= 1);
        QCOMPARE(pages > 1, severalPages);
        const QByteArray bytes = readBytes(pdf);
        QVERIFY(bytes.startsWith("%PDF"));
        // The character after /Page is part of each pattern, because the page tree's own entry
        // /Type /Pages starts with the same text and would be counted as well.
        const int pageObjects = int(bytes.count("/Type /Page\n")) +
                                int(bytes.count("/Type /Page ")) + int(bytes.count("/Type /Page/"));
        QCOMPARE(pageObjects, pages);
    }

    // Printed to a file, the list or a report is as private as the file it comes from, whatever
    // the umask lets a new file be.
    void printoutToFileAsPrivateAsItsSource_data()
    {
        QTest::addColumn<bool>("report");
        QTest::addColumn<bool>("fromPreview");
        QTest::newRow("the list") << false << false;
        QTest::newRow("the list from its preview") << false << true;
        QTest::newRow("a report") << true << false;
    }
    // Gives the source file mode 0600, prints it through the real dialogs to a PDF and checks that
    // the PDF has the same mode and the expected text.
    void printoutToFileAsPrivateAsItsSource()
    {
        QFETCH(bool, report);
        QFETCH(bool, fromPreview);
        Window w;
        const QList<QByteArray> lines{
            sampleRecord(u"1"_qs, u"Фамилия"_qs, u"Имя"_qs, u"Отчество"_qs)};
        const QString source =
            report ? w.app.path(u"Error.txt"_qs) : w.writeRegister(u"uni.diplom"_qs, lines);
        if (report)
            writeBytes(source, cp1251::encode(u"Ошибка № 1\r\n"_qs));
        // Set before the source is opened, so that the restricted mode is already there whenever
        // the program looks at it.
        QVERIFY(::chmod(QFile::encodeName(source).constData(), 0600) == 0);
        // The report window gets an operator of its own; the messages of both are checked at the
        // end.
        ScriptedOperator told;
        ReportWindow window(u"Отчет"_qs, true, told);
        if (report)
            QVERIFY(window.load(source).isEmpty());
        else
            QVERIFY(w.form->commands().openPath(source));
        QString printedTo;
        // The dialogs are modal and block the calls below until they are closed, so what to do
        // with each has to be registered beforehand.
        ModalDriver driver;
        if (fromPreview)
            // The preview's print button ends in what its widget's print does, once the file
            // is chosen: the pages drawn again, on the printer itself.
            driver.addClosing([&](QWidget* dialog) {
                auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
                QVERIFY(preview);
                auto* pages = preview->findChild<QPrintPreviewWidget*>();
                QVERIFY(pages);
                // Read while the dialog exists, since its printer is the one that knows the output
                // file.
                printedTo = preview->printer()->outputFileName();
                pages->print();
                preview->accept();
            });
        else
            driver.addClosing([&](QWidget* dialog) {
                auto* print = qobject_cast<QPrintDialog*>(dialog);
                QVERIFY(print);
                // Makes sure that the job goes to a PDF file and not to a printer of the machine
                // the test runs on.
                QVERIFY(print->printer()->outputFormat() == QPrinter::PdfFormat);
                printedTo = print->printer()->outputFileName();
                print->accept();
            });
        // With this mask a newly created file would normally get 0644, so 0600 at the end cannot
        // come from the environment. The mask holds for the whole process and is put back right
        // after printing.
        const mode_t before = ::umask(022);
        if (report)
            window.printOnPrinter();
        else if (fromPreview)
            w.form->showPrintPreview();
        else
            w.form->printOnPrinter();
        ::umask(before);
        // Checked first: if a dialog never came up or a step in it failed, the path and the text
        // below would say nothing useful.
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QVERIFY(!printedTo.isEmpty());
        const QString text = pdfText(printedTo);
        QVERIFY2(text.contains(report ? u"Ошибка № 1"_qs : u"Фамилия"_qs), qPrintable(text));
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(printedTo).constData(), &st) == 0);
        // Masks out the file type bits, leaving the permissions of owner, group and others.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QVERIFY2(w.op.messages.isEmpty() && told.messages.isEmpty(),
                 qPrintable(w.op.messages.join(u'|') + told.messages.join(u'|')));
    }
};

// Supplies main() with a QApplication. The .moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "tst_gui_main_window.moc"
