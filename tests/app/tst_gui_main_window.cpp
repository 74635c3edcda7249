// The main window: command state, menu and toolbar, titles and status panels, search, sorting by
// a header, closing with unsaved changes, the progress window and the printout.
#include "app/CommandState.h"
#include "app/RegisterCommands.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/RegisterModel.h"
#include "reference/ClassifierFiles.h"
#include "io/Cp1251.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/MainWindowSession.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPdfWriter>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <stdexcept>

using namespace veritan;
using namespace veritan::test;

namespace {

using Window = MainWindowSession;

const QList<QByteArray> threeRecords{
    sampleRecord(u"0001"_qs, u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs),
    sampleRecord(u"0002"_qs, u"Андреев"_qs, u"Иван"_qs, u"Борисович"_qs),
    sampleRecord(u"0003"_qs, u"Ежов"_qs, u"Олег"_qs, u"Викторович"_qs),
};

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandState_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("phase");
        QTest::newRow("at start") << QString() << int(RegisterPhase::Closed);
        QTest::newRow("new register") << u"new"_qs << int(RegisterPhase::Empty);
        QTest::newRow("empty file opened") << u"open-empty"_qs << int(RegisterPhase::Empty);
        QTest::newRow("file with rows opened") << u"open"_qs << int(RegisterPhase::Filled);
        QTest::newRow("closed again") << u"open close"_qs << int(RegisterPhase::Closed);
    }
    void commandState()
    {
        QFETCH(QString, steps);
        QFETCH(int, phase);
        Window w;
        for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
            if (step == u"new") {
                w.op.inputAnswers.enqueue(u"uni"_qs);
                w.action("NewIt")->trigger();
            } else if (step == u"open-empty") {
                QVERIFY(w.open({}));
            } else if (step == u"open") {
                QVERIFY(w.open(threeRecords));
            } else if (step == u"close") {
                w.action("CloseIt")->trigger();
            }
        }
        for (const SwitchedCommand& c : SwitchedCommands)
            for (const char* name : {c.button, c.menuItem})
                if (name) {
                    QAction* a = w.action(name);
                    QVERIFY2(a, name);
                    const bool expected = enabledIn(c, RegisterPhase(phase));
                    QVERIFY2(w.form->commandEnabled(QString::fromLatin1(name)) == expected, name);
                    if (a->isVisible())
                        QVERIFY2(a->isEnabled() == expected, name);
                }
        // Merging works on files, and exit, settings, help and search text always work.
        for (const char* name : {"ContactFilesButton", "ContactIt", "CloseButton", "ExitIt",
                                 "SchoolIt", "N3", "AboutIt", "N2", "ColumnViewOptions"})
            QVERIFY2(w.action(name)->isEnabled(), name);
        QVERIFY(w.form->findChild<QLineEdit*>(u"Edit1"_qs)->isEnabled());
        QVERIFY(!w.action("ImportFromZelk")->isVisible());
        QVERIFY(w.op.errors.isEmpty());
    }

    void menuOrderAndCaptions()
    {
        Window w;
        QStringList shown;
        for (QAction* top : w.form->menuBar()->actions()) {
            shown.append(top->menu()->objectName() + u'=' + top->text());
            for (QAction* item : top->menu()->actions()) {
                shown.append(u"  "_qs + item->objectName() + u'=' +
                             (item->isSeparator() ? u"-"_qs : item->text()));
                QVERIFY(item->shortcut().isEmpty());
            }
        }
        const QStringList expected{
            u"NastrIt=Настройки"_qs,
            u"  SchoolIt=Учреждение образования"_qs,
            u"  N3=Специальности и квалификации"_qs,
            u"FileIt=Файл"_qs,
            u"  NewIt=Новый"_qs,
            u"  OpenIt=Открыть"_qs,
            u"  ImportFromZelk=Импорт данных из tarvik"_qs,
            u"  SaveIt=Сохранить"_qs,
            u"  CloseIt=Закрыть"_qs,
            u"  N16=-"_qs,
            u"  PreviewIt=Предварительный просмотр"_qs,
            u"  PrintIt=Печать"_qs,
            u"  N8=-"_qs,
            u"  ExitIt=Выход"_qs,
            u"FormatIt=Формирование"_qs,
            u"  AddIt=Добавить"_qs,
            u"  EditIt=Исправить"_qs,
            u"  DelIt=Удалить"_qs,
            u"ServisIt=Сервис"_qs,
            u"  StatIt=Статистика"_qs,
            u"  ContactIt=Объединение файлов"_qs,
            u"  Export_to_XML=Экспорт в XML"_qs,
            u"HelpIt=Справка"_qs,
            u"  AboutIt=О программе"_qs,
            u"  N2=Помощь"_qs,
        };
        QCOMPARE(shown, expected);
    }

    void toolbarItemsAndHints()
    {
        Window w;
        auto* bar = w.form->findChild<QToolBar*>(u"ToolBar1"_qs);
        QVERIFY(bar);
        QStringList shown;
        for (QAction* a : bar->actions()) {
            QString item = a->objectName();
            if (qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
                item += u'=' + a->toolTip();
                QCOMPARE(a->icon().actualSize(QSize(32, 32)), QSize(32, 32));
            }
            shown.append(item);
        }
        const QStringList expected{
            u"NewFileButton=Создать новый"_qs,
            u"OpenFileButton=Открыть файл"_qs,
            u"SaveFileButton=Сохранить файл"_qs,
            u"CloseItButton=Закрыть файл"_qs,
            u"ToolButton4"_qs,
            u"AddRecordButton=Добавить новую запись"_qs,
            u"DeleteRecordButton=Удалить"_qs,
            u"EditButton=Исправить запись"_qs,
            u"ToolButton1"_qs,
            u"ContactFilesButton=Объединение файлов"_qs,
            u"FileStatisticButton=Статистика по файлу"_qs,
            u"ToolButton3"_qs,
            u"Panel1Action"_qs,
            u"SearchButton=Поиск"_qs,
            u"ToolButton6"_qs,
            u"PreViewButton=Просмотр документа"_qs,
            u"PrintButton=Печать"_qs,
            u"ToolButton2"_qs,
            u"CloseButton=Выход"_qs,
        };
        QCOMPARE(shown, expected);
        QCOMPARE(w.form->findChild<QLineEdit*>(u"Edit1"_qs)->text(), u"Диплом"_qs);
        QCOMPARE(w.form->findChild<QLineEdit*>(u"Edit1"_qs)->width(), 181);
    }

    void titleAndStatusPanels()
    {
        Window w;
        QCOMPARE(w.form->windowTitle(), u"Веритан"_qs);
        QVERIFY(w.open(threeRecords, u"uni.2009.diplom"_qs));
        QCOMPARE(w.form->windowTitle(), u"Веритан - \"uni\""_qs);
        QCOMPARE(w.form->statusText(0), u"Записей: 3"_qs);

        w.form->list().setCurrentIndex(w.form->model().index(2, 0));
        QCOMPARE(w.form->statusText(1), u"Выбрана запись 3"_qs);

        w.action("CloseIt")->trigger();
        QCOMPARE(w.form->windowTitle(), u"Веритан"_qs);
        QCOMPARE(w.form->statusText(0), QString());
        QCOMPARE(w.form->statusText(1), QString());

        w.op.inputAnswers.enqueue(u"новый"_qs);
        w.action("NewIt")->trigger();
        QCOMPARE(w.form->windowTitle(), u"Веритан - \"новый\""_qs);
        QCOMPARE(w.form->statusText(0), QString());
        QVERIFY(w.op.errors.isEmpty());
    }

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
        QTest::newRow("upper-case needle, search goes on behind the last hit")
            << threeRecords << -1 << u"ОВИЧ"_qs << 0 << QList<int>{0, 1, 0} << 1;
        QTest::newRow("wraps once from the first row")
            << threeRecords << -1 << u"Жуков"_qs << 3 << QList<int>{2} << 3;
        QTest::newRow("hidden column is skipped")
            << threeRecords << 4 << u"Олег"_qs << 1 << QList<int>{-1} << 0;
        QTest::newRow("empty needle matches nothing")
            << threeRecords << -1 << QString() << 2 << QList<int>{-1} << 0;
        QTest::newRow("needle outside Windows-1251 matches nothing")
            << threeRecords << -1 << u"Ж日"_qs << 0 << QList<int>{-1} << 0;
        QTest::newRow("shown texts are searched, not stored ones")
            << threeRecords << -1 << u"не установлен"_qs << 0 << QList<int>{0} << 1;
    }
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
        if (hiddenColumn >= 0) {
            ColumnVisibility visible;
            visible.fill(true);
            visible[size_t(hiddenColumn)] = false;
            w.form->applyColumnVisibility(visible);
        }
        // The start position is reached with searches for a text of that row.
        for (int k = 0; k < startPosition; ++k)
            w.search(w.column(0).at(k));
        QCOMPARE(w.form->searchPosition(), qsizetype(startPosition));
        const int before = w.currentRow();
        for (const int expected : hits) {
            w.search(needle);
            QCOMPARE(w.currentRow(), expected < 0 ? before : expected);
        }
        QCOMPARE(w.form->searchPosition(), qsizetype(position));
    }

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
        const QPoint surname(header->sectionViewportPosition(3) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, surname);
        QCOMPARE(w.column(3), (QStringList{u"Андреев"_qs, u"Ежов"_qs, u"Ёлкин"_qs, u"Жуков"_qs}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, surname);
        QCOMPARE(w.column(3), (QStringList{u"Жуков"_qs, u"Ёлкин"_qs, u"Ежов"_qs, u"Андреев"_qs}));
    }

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
        const QString path = w.form->state().fileName;
        const QByteArray before = readBytes(path);
        if (modified) {
            w.form->state().records.append(
                sampleRecord(u"0004"_qs, u"Новиков"_qs, u"Ян"_qs, u"Ян"_qs));
            w.form->state().modified = true;
        }
        if (saveFails)
            w.form->state().fileName = w.app.path(u"missing/uni.diplom"_qs);
        for (bool a : answers)
            w.op.confirmAnswers.enqueue(a);
        w.form->show();
        QCOMPARE(w.form->close(), closes);
        QCOMPARE(w.op.questions.size(), questions);
        if (questions > 0)
            QCOMPARE(w.op.questions.first(), u"Сохранить файл \"uni\" перед закрытием?"_qs);
        if (questions > 1)
            QCOMPARE(w.op.questions.at(1),
                     u"Файл не сохранен. Закрыть программу без сохранения?"_qs);
        QCOMPARE(w.form->state().isOpen(), !closes);
        if (!closes)
            QVERIFY(w.form->state().modified);
        QCOMPARE(readBytes(path) != before, fileRewritten);
        QVERIFY(w.op.errors.isEmpty());
    }

    void progressWindowHoldsOffInput()
    {
        Window w;
        QVERIFY(w.open(threeRecords));
        w.form->show();
        ProgressWindow& wait = w.form->waitForm();
        auto* bar = w.form->findChild<QToolBar*>(u"ToolBar1"_qs);
        wait.show(u"Выполняется открытие файла"_qs);
        QVERIFY(!bar->isEnabled());
        QVERIFY(!w.form->menuBar()->isEnabled());
        QVERIFY(!w.form->list().isEnabled());
        // The window cannot be closed under the running operation.
        QVERIFY(!w.form->close());
        wait.setPosition(9);
        wait.show(u"Перерисовка..."_qs);
        QCOMPARE(wait.position(), 0);
        QCOMPARE(wait.text(), u"Перерисовка..."_qs);
        wait.hide();
        QVERIFY(bar->isEnabled());
        QVERIFY(w.form->menuBar()->isEnabled());
        QVERIFY(w.form->list().isEnabled());
        // Commands the state disables stay disabled.
        QVERIFY(!w.action("NewFileButton")->isEnabled());
        QVERIFY(w.op.questions.isEmpty());
    }

    void failingCommand_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("report");
        QTest::newRow("standard exception") << 0 << u"Сохранить: диск полон"_qs;
        QTest::newRow("anything else thrown") << 1 << u"Сохранить: неизвестная ошибка"_qs;
    }
    void failingCommand()
    {
        QFETCH(int, kind);
        QFETCH(QString, report);
        Window w;
        QVERIFY(w.open(threeRecords));
        w.form->show();
        const bool ok = w.form->runCommand(u"Сохранить"_qs, [&] {
            w.form->progress().show(u"Выполняется сохранение файла"_qs);
            w.form->state().records.removeLast();
            if (kind == 0)
                throw std::runtime_error("диск полон");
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
    void columnsAndAttributesAtStart()
    {
        QFETCH(bool, withFiles);
        TempApp app;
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
        QCOMPARE(form.state().currentSchoolId, withFiles ? 5 : 1);
        QCOMPARE(form.state().currentYear, withFiles ? 2010 : 2007);
    }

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
            QPdfWriter writer(pdf);
            writer.setPageOrientation(QPageLayout::Landscape);
            pages = w.form->printList(writer);
        }
        QVERIFY(pages >= 1);
        QCOMPARE(pages > 1, severalPages);
        const QByteArray bytes = readBytes(pdf);
        QVERIFY(bytes.startsWith("%PDF"));
        const int pageObjects = int(bytes.count("/Type /Page\n")) +
                                int(bytes.count("/Type /Page ")) + int(bytes.count("/Type /Page/"));
        QCOMPARE(pageObjects, pages);
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_gui_main_window.moc"
