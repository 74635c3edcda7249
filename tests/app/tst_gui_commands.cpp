// The main window with its commands wired to the real dialogs: the first start, adding, editing
// and deleting through the record editor, the settings dialogs, export, statistics, help, the
// merge and the legacy import, each started from its menu item or button.
#include "app/ui/MainWindow.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/RegisterModel.h"
#include "exchange/XmlExchange.h"
#include "io/Cp1251.h"
#include "list/ListColumns.h"
#include "records/RecordCommands.h"
#include "records/RecordConfirmation.h"
#include "records/ui/RecordEditorDialog.h"
#include "reference/ClassifierFiles.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "stats/StatisticReport.h"
#include "support/Fixtures.h"
#include "support/MainWindowSession.h"
#include "support/ModalDriver.h"
#include "support/ScriptedOperator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <utility>

using namespace veritan;
using namespace veritan::test;

namespace {

using Step = ModalDriver::Step;

const QString Academy = QStringLiteral("Лесногорская академия экономики и права"); // id 9
const QString Polytech = QStringLiteral("Приозёрный политехнический университет"); // id 6

// click() runs the button's handlers before it returns, so whatever a handler does, closing the
// dialog included, has happened by the next line of the step.
void click(QWidget* dialog, const char* button)
{
    childOf<QAbstractButton>(dialog, QString::fromLatin1(button))->click();
}

// Combo boxes are tried first, and for an editable one currentText() is what stands in its edit
// field. A name that belongs to no combo box is taken to be a line edit.
QString text(QWidget* dialog, const char* name)
{
    const QString objectName = QString::fromLatin1(name);
    if (auto* box = dialog->findChild<QComboBox*>(objectName))
        return box->currentText();
    return childOf<QLineEdit>(dialog, objectName)->text();
}

// The attributes dialog: the year typed, then the institution picked as the operator does.
Step chooseInstitution(const QString& year, const QString& name, bool confirm = true)
{
    // The step runs later, when the dialog is open and the caller's arguments are gone, so it
    // captures copies and not references.
    return [=](QWidget* dialog) {
        QCOMPARE(dialog->objectName(), u"InstitutionDialog"_qs);
        // Cancelling presses the other button straight away. The year and name passed in are then
        // not used.
        if (!confirm) {
            click(dialog, "SpeedButton2");
            return;
        }
        childOf<QComboBox>(dialog, u"Year_CB"_qs)->setEditText(year);
        auto* schools = childOf<QComboBox>(dialog, u"SchoolName_CB"_qs);
        const int index = schools->findText(name);
        // findText() gives -1 for a name that is not in the list. Checking it names the missing
        // institution instead of going on with an empty choice.
        QVERIFY2(index >= 0, qPrintable(name));
        schools->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so it is emitted by hand for whatever listens to it.
        Q_EMIT schools->activated(index);
        click(dialog, "SpeedButton1");
    };
}

// What enterDocument types into the record editor, text for text. Nothing is tidied here, so
// capitals that appear in the stored record were put there by the program.
struct Document
{
    QString regNum, f, i, o, ser, num;
};

// The record editor: the names, numbers and speciality typed, everything else as the dialog
// offers it; then OK.
Step enterDocument(const Document& d)
{
    // Captured by value, because the document passed in may be a temporary that is gone by the
    // time the editor opens.
    return [=](QWidget* dialog) {
        QCOMPARE(dialog->objectName(), u"EditDiplomForm"_qs);
        childOf<QLineEdit>(dialog, u"RegNo_Edit"_qs)->setText(d.regNum);
        // The names are typed one after the other, so that each is left for the next control.
        QApplication::setActiveWindow(dialog);
        for (const auto& [name, value] :
             {std::pair{"F_Edit", d.f}, std::pair{"I_Edit", d.i}, std::pair{"O_Edit", d.o}}) {
            auto* edit = childOf<QLineEdit>(dialog, QString::fromLatin1(name));
            // Giving the focus to one field takes it from the one before, which lets the editor
            // finish that name as it does for a person typing.
            edit->setFocus();
            edit->setText(value);
        }
        // Moving on to the series makes the last of the three name fields lose the focus too,
        // before OK is pressed.
        childOf<QLineEdit>(dialog, u"DSeria_Edit"_qs)->setFocus();
        childOf<QLineEdit>(dialog, u"DSeria_Edit"_qs)->setText(d.ser);
        childOf<QLineEdit>(dialog, u"DNum_Edit"_qs)->setText(d.num);
        childOf<QComboBox>(dialog, u"SName_CB"_qs)->setEditText(u"Правоведение"_qs);
        childOf<QComboBox>(dialog, u"Specialization_CB"_qs)->setEditText(u"-"_qs);
        childOf<QComboBox>(dialog, u"Kw_CB"_qs)->setEditText(u"Юрист"_qs);
        click(dialog, "AddDiplomButton");
    };
}

// After a successful add the editor comes up again for the next document, so a script that adds
// one record needs this as its closing step, or the add command would go on waiting.
Step cancelEditor()
{
    return [](QWidget* dialog) {
        QCOMPARE(dialog->objectName(), u"EditDiplomForm"_qs);
        click(dialog, "CancelButton");
    };
}

// The names are in lower case on purpose. petrovLine() has them capitalised, so the tests that
// compare with it also check that the editor does this.
const Document Petrov{u"101"_qs, u"петров"_qs, u"иван"_qs, u"ильич"_qs, u"АБ"_qs, u"12345"_qs};

// The line an add of Petrov stores with the editor's defaults for 2007 and institution 1.
QByteArray petrovLine()
{
    // The years follow from the current year 2007: the beginning is 2007 - 5 = 2002 and the issue
    // date is 1 March 2007. The field after the number holds "-", which the editor shows as "Не
    // установлен", and the last field is the institution's id.
    return recordLine({u"101"_qs, u"0"_qs, u"0"_qs, u"Петров"_qs, u"Иван"_qs, u"Ильич"_qs,
                       u"2002"_qs, u"2007"_qs, u"01.03.2007"_qs, u"АБ"_qs, u"12345"_qs, u"-"_qs,
                       u"Правоведение"_qs, u"-"_qs, u"Юрист"_qs, u"1"_qs});
}

// The record lines of a saved file, without their line endings. The heading, which starts with
// '<', is left out, so the result can be compared directly with the records in the state.
QList<QByteArray> savedRecords(const QString& path)
{
    QList<QByteArray> lines = readBytes(path).split('\n');
    QList<QByteArray> records;
    for (QByteArray& l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
        // The CRLF after the last record leaves an empty piece at the end of the split, which is
        // no record.
        if (!l.isEmpty() && !l.startsWith('<'))
            records.append(l);
    }
    return records;
}

// The stored order is not the order shown. The list sorts by patronymic, so rows 0, 1 and 2 show
// records 1, 2 and 0 (Борисович, Викторович, Ильич). A command that took the row for the record
// index would change the wrong line.
const QList<QByteArray> threeRecords{
    sampleRecord(u"0001"_qs, u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs, u"ВС"_qs, u"11111"_qs),
    sampleRecord(u"0002"_qs, u"Андреев"_qs, u"Иван"_qs, u"Борисович"_qs, u"ВС"_qs, u"22222"_qs),
    sampleRecord(u"0003"_qs, u"Ежов"_qs, u"Олег"_qs, u"Викторович"_qs, u"ВС"_qs, u"33333"_qs),
};

// The list column with the document number. It differs in every record used here, so it tells the
// rows apart.
constexpr int NumberColumn = 10;

} // namespace

// A modal dialog holds up the call that opens it. Each ModalDriver is therefore built before the
// action is triggered, one step for each dialog to come, and its done() is checked after the
// action has returned.
class CommandsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStart_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("institution chosen") << true;
        QTest::newRow("attributes cancelled") << false;
    }
    void firstStart()
    {
        QFETCH(bool, confirm);
        // The driver has to exist before the session, because with the start screen shown the main
        // window opens both dialogs while it is being built.
        ModalDriver driver{[](QWidget* dialog) { click(dialog, "Button1"); },
                           chooseInstitution(u"2005"_qs, Academy, confirm)};
        MainWindowSession w(MainWindow::StartScreen::Shown);
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QCOMPARE(driver.seen(), (QStringList{u"AboutDialog"_qs, u"InstitutionDialog"_qs}));
        QVERIFY(w.form->started());

        const QString attrib = w.app.location().path(u"Attrib.xml"_qs);
        // When the attributes dialog is cancelled the program goes on with institution 1 and the
        // year 2007.
        const int id = confirm ? 9 : 1;
        const int year = confirm ? 2005 : 2007;
        // The choice is written to disk on confirmation alone. Cancelling must leave no file, so
        // that the defaults are not stored as if they had been chosen.
        if (confirm)
            QCOMPARE(readBytes(attrib), attribFileContent({9, 2005}));
        else
            QVERIFY(!QFile::exists(attrib));
        QCOMPARE(w.form->state().currentSchoolId, id);
        QCOMPARE(w.form->state().currentYear, year);

        RecordEditorDialog& editor = w.form->editor();
        QCOMPARE(editor.findChild<QLabel*>(u"SchoolNameLabel"_qs)->text(),
                 w.form->classifiers().SchoolNameById(id));
        QCOMPARE(text(&editor, "YearEnd_CB"), QString::number(year));
        // The beginning year is set five years before the end: 2005 gives 2000, and the default
        // 2007 gives 2002.
        QCOMPARE(text(&editor, "YearBegin_CB"), QString::number(year - 5));
        QCOMPARE(editor.findChild<QDateEdit*>(u"IssDate_C"_qs)->date(), QDate(year, 3, 1));
        QVERIFY(w.op.errors.isEmpty());
    }

    void addThroughTheEditorAndSave()
    {
        MainWindowSession w;
        w.op.inputAnswers.enqueue(u"uni"_qs);
        w.action("NewIt")->trigger();
        QVERIFY(w.form->state().isOpen());
        // The register is open but empty, so there is no record to edit yet.
        QVERIFY(!w.form->commandEnabled(Command::EditRecord));
        // Creating the register has left its own message. It is dropped so that the later check
        // for no messages speaks of the add alone.
        w.op.messages.clear();

        QStringList secondPass;
        // The second step runs when the editor comes up again after the first document has been
        // stored. It reads the fields and then cancels, which ends the add command.
        ModalDriver driver{enterDocument(Petrov), [&](QWidget* dialog) {
                               // The next document starts with emptied names and numbers.
                               for (const char* name :
                                    {"F_Edit", "I_Edit", "O_Edit", "RegNo_Edit", "DSeria_Edit",
                                     "DNum_Edit", "PasportEdit", "YearBegin_CB", "SName_CB"})
                                   secondPass.append(text(dialog, name));
                               click(dialog, "CancelButton");
                           }};
        w.action("AddIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        // The first six, the names and numbers, are empty again. The last three keep their values,
        // so a series of similar documents need not be typed in full.
        QCOMPARE(secondPass,
                 (QStringList{QString(), QString(), QString(), QString(), QString(), QString(),
                              u"Не установлен"_qs, u"2002"_qs, u"Правоведение"_qs}));
        QVERIFY(w.op.messages.isEmpty());

        QCOMPARE(w.form->model().rowCount(), 1);
        QCOMPARE(w.form->state().records.size(), 1);
        QVERIFY(w.form->state().modified);
        for (const Command c : {Command::EditRecord, Command::DeleteRecord, Command::Statistics})
            QVERIFY2(w.form->commandEnabled(c), qPrintable(w.form->action(c)->objectName()));
        // The record stores "-" here and the list shows the words for it.
        QCOMPARE(w.column(11), QStringList{u"Не установлен"_qs});
        // The record stores the institution's id, 1, and the list looks the name up in the
        // classifiers.
        QCOMPARE(w.column(15), QStringList{w.form->classifiers().SchoolNameById(1)});

        w.action("SaveIt")->trigger();
        const QString path = w.app.path(u"uni.diplom"_qs);
        QCOMPARE(w.form->state().fileName, path);
        // The stored line is compared whole, so this also covers the capitals and the defaults
        // that the add filled in.
        QCOMPARE(savedRecords(path), QList<QByteArray>{petrovLine()});
        QVERIFY(!w.form->state().modified);
        QVERIFY(w.op.errors.isEmpty());
    }

    void addedRowIsTheOneEditedAndDeleted()
    {
        MainWindowSession w;
        QVERIFY(w.open(threeRecords));
        // The patronymic Валентинович sorts after Борисович and before Викторович, so the new
        // record must appear as row 1.
        const Document between{u"104"_qs,          u"Белов"_qs, u"Ян"_qs,
                               u"Валентинович"_qs, u"ВС"_qs,    u"44444"_qs};
        ModalDriver add{enterDocument(between), cancelEditor()};
        w.action("AddIt")->trigger();
        QVERIFY2(add.done(), qPrintable(add.failures()));
        // The new row takes its place in the sort; the count waits for the next redraw.
        QCOMPARE(w.column(5),
                 (QStringList{u"Борисович"_qs, u"Валентинович"_qs, u"Викторович"_qs, u"Ильич"_qs}));
        QCOMPARE(w.form->statusText(0), u"Записей: 3"_qs);

        w.form->list().setCurrentIndex(w.form->model().index(1, 0));
        // The surname is checked first, which shows that the editor opened on the record of the
        // focused row and not on the record with the same index.
        ModalDriver edit{[](QWidget* dialog) {
            QCOMPARE(text(dialog, "F_Edit"), u"Белов"_qs);
            childOf<QLineEdit>(dialog, u"DNum_Edit"_qs)->setText(u"45454"_qs);
            click(dialog, "AddDiplomButton");
        }};
        w.action("EditIt")->trigger();
        QVERIFY2(edit.done(), qPrintable(edit.failures()));
        QCOMPARE(w.form->state().records.size(), 4);
        // The new record was appended at index 3 although it is shown as row 1. The edit must find
        // it there and replace it in place, leaving four records.
        QCOMPARE(splitRecord(w.form->state().records.at(3))[DocNumber], QByteArray("45454"));
        QCOMPARE(w.column(NumberColumn),
                 (QStringList{u"22222"_qs, u"45454"_qs, u"33333"_qs, u"11111"_qs}));

        w.op.confirmAnswers.enqueue(true);
        w.action("DelIt")->trigger();
        // The deletion takes index 3 again and leaves the three loaded records as they were, in
        // their old order.
        QCOMPARE(w.form->state().records, threeRecords);
        QCOMPARE(w.column(5), (QStringList{u"Борисович"_qs, u"Викторович"_qs, u"Ильич"_qs}));
        // The deletion does refresh the count. It reads 3 because the added record, never counted,
        // is gone again.
        QCOMPARE(w.form->statusText(0), u"Записей: 3"_qs);
    }

    void secondDocumentWithTheSameKeyIsRefused_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("entered in this run") << false;
        QTest::newRow("loaded from a file") << true;
    }
    void secondDocumentWithTheSameKeyIsRefused()
    {
        QFETCH(bool, fromFile);
        MainWindowSession w;
        if (fromFile) {
            // A record read from a file has to take part in the duplicate check just as one
            // entered by hand does.
            QVERIFY(w.open({petrovLine()}));
        } else {
            w.op.inputAnswers.enqueue(u"uni"_qs);
            w.action("NewIt")->trigger();
            ModalDriver first{enterDocument(Petrov), cancelEditor()};
            w.action("AddIt")->trigger();
            QVERIFY2(first.done(), qPrintable(first.failures()));
        }
        QCOMPARE(w.form->model().rowCount(), 1);
        w.op.messages.clear();

        bool stillShown = false;
        // Names and registration number differ from Petrov's. Series АБ and number 12345 are the
        // same, and these must be enough to refuse the document.
        const Document again{u"102"_qs,      u"Сидоров"_qs, u"Пётр"_qs,
                             u"Петрович"_qs, u"АБ"_qs,      u"12345"_qs};
        ModalDriver driver{enterDocument(again), [&](QWidget* dialog) {
                               // After a refusal the editor must still be on screen with what was
                               // typed, so the visibility is read inside the second step, before
                               // it is cancelled.
                               stillShown = dialog->isVisible();
                               click(dialog, "CancelButton");
                           }};
        w.action("AddIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QVERIFY(stillShown);
        QCOMPARE(w.op.messages,
                 QStringList{u"Документ такого типа с таким номером и серией уже присутствует в "
                             "списке"_qs});
        // Both the list and the state are counted, as a refused record must reach neither.
        QCOMPARE(w.form->model().rowCount(), 1);
        QCOMPARE(w.form->state().records.size(), 1);
    }

    void editTheFocusedRow()
    {
        MainWindowSession w;
        QVERIFY(w.open(threeRecords));
        // Shown by patronymic: Борисович, Викторович, Ильич.
        QCOMPARE(w.column(5), (QStringList{u"Борисович"_qs, u"Викторович"_qs, u"Ильич"_qs}));
        // Row 1 is Викторович, which is record 2 of the state.
        w.form->list().setCurrentIndex(w.form->model().index(1, 0));

        ModalDriver driver{[](QWidget* dialog) {
            QCOMPARE(text(dialog, "F_Edit"), u"Ежов"_qs);
            QCOMPARE(text(dialog, "PasportEdit"), u"Не установлен"_qs);
            childOf<QLineEdit>(dialog, u"DNum_Edit"_qs)->setText(u"54321"_qs);
            click(dialog, "AddDiplomButton");
        }};
        w.action("EditIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QVERIFY(w.op.messages.isEmpty());

        // Record 2 alone changes, and only in its number. Since the patronymic is the same, the
        // row also keeps its place.
        QList<QByteArray> expected = threeRecords;
        expected[2] = sampleRecord(u"0003"_qs, u"Ежов"_qs, u"Олег"_qs, u"Викторович"_qs, u"ВС"_qs,
                                   u"54321"_qs);
        QCOMPARE(w.form->state().records, expected);
        QCOMPARE(w.column(NumberColumn), (QStringList{u"22222"_qs, u"54321"_qs, u"11111"_qs}));
        QVERIFY(w.form->state().modified);

        // The old number is free again, the new one taken.
        w.form->list().setCurrentIndex(w.form->model().index(0, 0));
        // The focused row is now record 1. The first try takes 54321, which Ежов holds, and is
        // refused, so the editor needs a second step. That one takes 33333, the number Ежов gave
        // up, and succeeds.
        ModalDriver twice{[](QWidget* dialog) {
                              childOf<QLineEdit>(dialog, u"DNum_Edit"_qs)->setText(u"54321"_qs);
                              click(dialog, "AddDiplomButton");
                          },
                          [](QWidget* dialog) {
                              childOf<QLineEdit>(dialog, u"DNum_Edit"_qs)->setText(u"33333"_qs);
                              click(dialog, "AddDiplomButton");
                          }};
        w.action("EditIt")->trigger();
        QVERIFY2(twice.done(), qPrintable(twice.failures()));
        // One message for two tries: the second was accepted without a word.
        QCOMPARE(w.op.messages, QStringList{duplicateDocumentMessage()});
        QCOMPARE(w.column(NumberColumn), (QStringList{u"33333"_qs, u"54321"_qs, u"11111"_qs}));
    }

    void deleteTheFocusedRecord_data()
    {
        QTest::addColumn<QList<QByteArray>>("records");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("filledAfter");
        QTest::addColumn<QString>("focusedAfter"); // status panel 1

        const QByteArray a =
            sampleRecord(u"7"_qs, u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs, u"ВС"_qs, u"77777"_qs);
        const QByteArray b = sampleRecord(u"8"_qs, u"Андреев"_qs, u"Иван"_qs, u"Борисович"_qs,
                                          u"ВС"_qs, u"88888"_qs);
        const QString second = u"Выбрана запись 2"_qs;
        // Deleting row 1 of three leaves two rows. The one below moves up and takes the focus, so
        // the status still names record 2.
        QTest::newRow("middle row of three") << threeRecords << 1 << true << true << second;
        QTest::newRow("second row of four")
            << (threeRecords + QList<QByteArray>{b}) << 1 << true << true << second;
        // The list shows b, a, a, because Борисович comes before Ильич. Rows 1 and 2 then hold
        // equal lines that stand at different places in the state.
        QTest::newRow("first of two equal lines")
            << QList<QByteArray>{a, b, a} << 1 << true << true << second;
        // The last row has nothing below it, so the focus goes to the new last row, which is again
        // the second.
        QTest::newRow("second of two equal lines, shown last")
            << QList<QByteArray>{a, b, a} << 2 << true << true << second;
        // The register becomes empty: no row is focused, the status panel is blank, and editing
        // and deleting are disabled.
        QTest::newRow("last row") << QList<QByteArray>{a} << 0 << true << false << QString();
        QTest::newRow("answer No") << threeRecords << 1 << false << true << second;
    }
    void deleteTheFocusedRecord()
    {
        QFETCH(QList<QByteArray>, records);
        QFETCH(int, row);
        QFETCH(bool, answer);
        QFETCH(bool, filledAfter);
        QFETCH(QString, focusedAfter);
        MainWindowSession w;
        QVERIFY(w.open(records));
        const QString countBefore = w.form->statusText(0);
        w.form->list().setCurrentIndex(w.form->model().index(row, 0));
        // The record index is asked for before the deletion, because afterwards the same row may
        // stand for another record.
        const qsizetype focused = w.form->model().recordAt(row);
        QVERIFY(focused >= 0);

        w.op.confirmAnswers.enqueue(answer);
        w.action("DelIt")->trigger();
        QCOMPARE(w.op.questions, QStringList{RecordCommands::deleteQuestion()});

        // Removing by index and not by content matters for the equal lines: from a, b, a, taking
        // index 0 leaves b, a, while taking index 2 leaves a, b.
        QList<QByteArray> expected = records;
        if (answer)
            expected.removeAt(focused);
        QCOMPARE(w.form->state().records, expected);
        QCOMPARE(w.form->model().rowCount(), expected.size());
        // Every row still shows the record it names.
        for (int r = 0; r < w.form->model().rowCount(); ++r) {
            // Records behind the deleted one move down by one in the state. The model's
            // row-to-record links must follow, or a row would show a neighbour's data or point
            // past the end.
            const qsizetype record = w.form->model().recordAt(r);
            QVERIFY(record >= 0 && record < expected.size());
            QCOMPARE(w.form->model().index(r, NumberColumn).data().toString(),
                     cp1251::decode(splitRecord(expected.at(record))[DocNumber]));
        }
        QCOMPARE(w.form->statusText(0),
                 answer ? u"Записей: "_qs + QString::number(expected.size()) : countBefore);
        QCOMPARE(w.form->state().modified, answer);
        // The row that took the focus is named by its own position.
        QCOMPARE(w.form->statusText(1), focusedAfter);
        // The panel counts from 1 and currentRow() from 0. For "Выбрана запись 2" the last word
        // gives 2, so the current row must be 1.
        if (filledAfter)
            QCOMPARE(w.currentRow() + 1, focusedAfter.section(u' ', -1).toInt());
        QCOMPARE(w.form->commandEnabled(Command::DeleteRecord), filledAfter);
        QCOMPARE(w.form->commandEnabled(Command::EditRecord), filledAfter);
        // Adding and saving need an open register but no record, so they stay available after the
        // last one is deleted.
        QVERIFY(w.form->commandEnabled(Command::AddRecord));
        QVERIFY(w.form->commandEnabled(Command::Save));
    }

    void institutionChosenAfterStart()
    {
        MainWindowSession w;
        // The same dialog as at the first start, now opened from the menu. The state, the settings
        // file and the editor kept by the main window must all follow the choice.
        ModalDriver driver{chooseInstitution(u"2005"_qs, Polytech)};
        w.action("SchoolIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QCOMPARE(readBytes(w.app.location().path(u"Attrib.xml"_qs)), attribFileContent({6, 2005}));
        QCOMPARE(w.form->state().currentSchoolId, 6);
        RecordEditorDialog& editor = w.form->editor();
        QCOMPARE(editor.findChild<QLabel*>(u"SchoolNameLabel"_qs)->text(), Polytech);
        QCOMPARE(text(&editor, "YearEnd_CB"), u"2005"_qs);
        QCOMPARE(text(&editor, "YearBegin_CB"), u"2000"_qs);
        QCOMPARE(editor.findChild<QDateEdit*>(u"IssDate_C"_qs)->date(), QDate(2005, 3, 1));

        // The next add stores the new institution.
        w.op.inputAnswers.enqueue(u"uni"_qs);
        w.action("NewIt")->trigger();
        QString shownSchool;
        // The label is read first, then the ordinary step is made and run at once on the same
        // dialog, which fills it in and presses OK.
        ModalDriver add{[&](QWidget* dialog) {
                            shownSchool = childOf<QLabel>(dialog, u"SchoolNameLabel"_qs)->text();
                            enterDocument(Petrov)(dialog);
                        },
                        cancelEditor()};
        w.action("AddIt")->trigger();
        QVERIFY2(add.done(), qPrintable(add.failures()));
        QCOMPARE(shownSchool, Polytech);
        QCOMPARE(w.form->state().records.size(), 1);
        // The record holds the institution's id as text, not the name the editor shows.
        QCOMPARE(splitRecord(w.form->state().records.first())[School], QByteArray("6"));
    }

    void columnVisibilityDialog_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("only the surname, OK") << true;
        QTest::newRow("close box") << false;
    }
    void columnVisibilityDialog()
    {
        QFETCH(bool, confirm);
        MainWindowSession w;
        QVERIFY(w.open(threeRecords));
        ModalDriver driver{[&](QWidget* dialog) {
            QCOMPARE(dialog->objectName(), u"ColumnsDialog"_qs);
            // All boxes are cleared first, so the outcome does not depend on which columns were
            // visible before.
            click(dialog, "DeselectButton");
            // The boxes are numbered from 1 and the columns from 0, so CheckBox4 is column 3, the
            // one set in the expected visibility below.
            auto* surname = childOf<QCheckBox>(dialog, u"CheckBox4"_qs);
            QCOMPARE(surname->text(), u"Фамилия"_qs);
            surname->setChecked(true);
            if (confirm)
                click(dialog, "Button1");
            else
                dialog->close();
        }};
        w.action("ColumnViewOptions")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));

        const QString file = w.app.location().path(u"Columns.xml"_qs);
        ColumnVisibility expected;
        // Confirmed, all columns are hidden but column 3. Dismissed by the close box, all stay
        // visible, and setting column 3 changes nothing.
        expected.fill(!confirm);
        expected[3] = true;
        QVERIFY(w.form->columnVisibility() == expected);
        // The window's own record of the choice is not enough: the list must also have hidden or
        // shown the columns to match it.
        for (int c = 0; c < ListColumnCount; ++c)
            QCOMPARE(w.form->list().isColumnHidden(c), !expected[size_t(c)]);
        if (confirm)
            QCOMPARE(readBytes(file), columnsFileContent(expected));
        else
            QVERIFY(!QFile::exists(file));
    }

    void exportAndStatistics()
    {
        MainWindowSession w;
        QVERIFY(w.open(threeRecords));
        const QString registerPath = w.form->state().fileName;

        // The export shows the progress window (so that the window goes on answering while a
        // large register is written), and hides it again.
        QStringList shown;
        // The signal is watched because the window is hidden again by the time the action returns.
        // The text is noted at the moment of showing, not of hiding.
        const auto watch =
            connect(&w.form->waitForm(), &ProgressWindow::shownChanged, this, [&](bool on) {
                if (on)
                    shown.append(w.form->waitForm().text());
            });
        w.action("Export_to_XML")->trigger();
        // The lambda writes to a list local to this test. Disconnecting here also keeps anything
        // shown by the statistics command out of the comparison.
        disconnect(watch);
        QCOMPARE(shown, QStringList{u"Выполняется экспорт в XML"_qs});
        QVERIFY(!w.form->waitForm().isShown());
        const QString exported = w.app.path(u"Export_uni.xml"_qs);
        QCOMPARE(w.op.messages, QStringList{u"Сформирован файл \""_qs +
                                            QDir::toNativeSeparators(exported) + u'"'});
        QVERIFY(readBytes(exported).contains(cp1251::encode(u"Андреев"_qs)));

        w.action("StatIt")->trigger();
        const QString report = w.app.path(statisticReportFileName(registerPath));
        QCOMPARE(w.op.openedDocuments, QStringList{report});
        QVERIFY(readBytes(report).size() > 0);
        // Still the one message from the export: the finished report is opened for the operator
        // and not announced.
        QCOMPARE(w.op.messages.size(), 1);
        QVERIFY(w.op.errors.isEmpty());
    }

    void manualAndAbout()
    {
        MainWindowSession w;
        w.action("N2")->trigger();
        // The menu command hands the manual's path to the desktop through the operator, here the
        // ".html" one in the application's Files folder.
        QCOMPARE(w.op.openedDocuments,
                 QStringList{QDir(w.app.filesDir()).filePath(u"Инструкция.html"_qs)});

        bool shown = false;
        ModalDriver driver{[&](QWidget* dialog) {
            // Read while the step runs, since by the time the action returns the dialog has been
            // closed.
            shown = dialog->isVisible();
            click(dialog, "Button1");
        }};
        w.action("AboutIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QCOMPARE(driver.seen(), QStringList{u"AboutDialog"_qs});
        QVERIFY(shown);
        QVERIFY(w.op.messages.isEmpty());
        QVERIFY(w.op.errors.isEmpty());
    }

    void mergeTwoRegisterFiles()
    {
        MainWindowSession w;
        // The first record goes into one file and the other two into the second, so that joining
        // the files in the order chosen gives back threeRecords.
        const QString a = w.writeRegister(u"a.diplom"_qs, {threeRecords.at(0)});
        const QString b = w.writeRegister(u"b.diplom"_qs, {threeRecords.at(1), threeRecords.at(2)});
        // Both answers are queued before the action: the files to merge, then the name of the
        // result, which gets the ".diplom" extension.
        w.op.filesAnswers.enqueue({a, b});
        w.op.inputAnswers.enqueue(u"all"_qs);
        w.action("ContactIt")->trigger();
        QVERIFY(w.op.errors.isEmpty());
        QCOMPARE(savedRecords(w.app.path(u"all.diplom"_qs)), threeRecords);
        // Merging works on files: no register was opened.
        QVERIFY(!w.form->state().isOpen());
    }

    void importLegacyRegister()
    {
        MainWindowSession w;
        const QString path = w.app.path(u"old.tarvik"_qs);
        // One line of the ~DIP~ section. num serves both the registration number, as in "Т-10001",
        // and the document number. vuz and the three last fields are ids that refer to the
        // sections of the same file.
        auto legacy = [](const QString& num, const QString& f, const QString& o,
                         const QString& vuz) {
            return joinedFields({u"Т-"_qs + num, u"Диплом с отличием"_qs, f, u"Пётр"_qs, o,
                                 u"2000"_qs, u"2005"_qs, u"30.06.2005"_qs, u"АБ"_qs, num, vuz,
                                 u"1"_qs, u"1"_qs, u"1"_qs});
        };
        // The sections come before the documents that refer to them. Their ids belong to this
        // file: here Polytech is 1 and Academy is 2, while the program's classifiers have 6 and 9,
        // so the import must match institutions by name.
        writeCp1251Lines(path, {u"~VUZ~"_qs, joinedFields({u"1"_qs, Polytech}),
                                joinedFields({u"2"_qs, Academy}), u"~SPEC~"_qs,
                                joinedFields({u"1"_qs, u"Правоведение"_qs}), u"~SP~"_qs,
                                joinedFields({u"1"_qs, u"-"_qs}), u"~KW~"_qs,
                                joinedFields({u"1"_qs, u"Юрист"_qs}), u"~DIP~"_qs,
                                legacy(u"10001"_qs, u"Жуков"_qs, u"Борисович"_qs, u"1"_qs),
                                legacy(u"10002"_qs, u"Ежов"_qs, u"Ильич"_qs, u"2"_qs)});
        w.op.fileAnswers.enqueue(path);
        QVERIFY(w.form->commandEnabled(Command::ImportTarvik));
        w.action("ImportFromZelk")->trigger();
        QVERIFY(w.op.errors.isEmpty());
        // The names in the file are spelled as in the classifiers, so the operator is not asked to
        // correct any of them.
        QVERIFY(w.op.corrections.isEmpty());
        // The state keeps the legacy file's path after the import. No ".diplom" name is given to
        // the register until it is saved.
        QCOMPARE(w.form->state().fileName, path);
        QCOMPARE(w.form->windowTitle(), u"Веритан - \"old\""_qs);
        QVERIFY(!w.form->state().modified);
        QCOMPARE(w.form->model().rowCount(), 2);
        QCOMPARE(w.column(3), (QStringList{u"Жуков"_qs, u"Ежов"_qs}));
        // The names shown prove the ids were translated: institution 2 of the file appears as the
        // academy.
        QCOMPARE(w.column(15), (QStringList{Polytech, Academy}));
        QCOMPARE(w.form->statusText(0), u"Записей: 2"_qs);
        QVERIFY(w.form->commandEnabled(Command::EditRecord));
        // The import was enabled while no register was open. Now that one is, it must be disabled.
        QVERIFY(!w.form->commandEnabled(Command::ImportTarvik));
    }
};

// The tests show real windows and dialogs, so they run under a full QApplication.
QTEST_MAIN(CommandsTest)
#include "tst_gui_commands.moc"
