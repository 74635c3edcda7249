// Undo and redo in the main window: the keys, the menu items and the toolbar buttons, naming the
// change they take back; the sorted list, the focus, the count and the modified state follow
// each step, an edit made through the real record editor is taken back, and closing the
// register forgets the history.
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterModel.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "support/MainWindowSession.h"
#include "support/ModalDriver.h"
#include "support/ScriptedOperator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace veritan;
using namespace veritan::test;

namespace {

// Counted over the model's columns, which need not match the field order of a record:
// rowsShowTheirRecords compares model column 10 with the record field DocNumber.
constexpr int PatronymicColumn = 5;
constexpr int NumberColumn = 10;

// The patronymics sort differently from the file order, so the list shows records 4, 2, 3, 1 in
// rows 0 to 3. The document numbers must stay distinct, as rowsShowTheirRecords tells the records
// apart by them.
const QList<QByteArray> fourRecords{
    sampleRecord(u"0001"_qs, u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs, u"ВС"_qs, u"11111"_qs),
    sampleRecord(u"0002"_qs, u"Андреев"_qs, u"Иван"_qs, u"Борисович"_qs, u"ВС"_qs, u"22222"_qs),
    sampleRecord(u"0003"_qs, u"Ежов"_qs, u"Олег"_qs, u"Викторович"_qs, u"ВС"_qs, u"33333"_qs),
    sampleRecord(u"0004"_qs, u"Фомин"_qs, u"Антон"_qs, u"Андреевич"_qs, u"ВС"_qs, u"44444"_qs),
};

// Every row shows the record it names.
bool rowsShowTheirRecords(const MainWindowSession& w)
{
    const RegisterModel& m = w.form->model();
    for (int r = 0; r < m.rowCount(); ++r) {
        const qsizetype record = m.recordAt(r);
        // The index is checked before records.at() below, which must not be given one out of
        // range.
        if (record < 0 || record >= w.form->state().records.size())
            return false;
        if (m.index(r, NumberColumn).data().toString() !=
            cp1251::decode(splitRecord(w.form->state().records.at(record))[DocNumber]))
            return false;
    }
    // With an empty model the loop checks nothing, so only this comparison notices that records
    // have no row.
    return m.rowCount() == w.form->state().records.size();
}

// Keys reach the shortcuts of the active window only.
void showActive(MainWindowSession& w)
{
    w.form->show();
    QApplication::setActiveWindow(w.form.get());
    // QVERIFY leaves the function by a return without a value, so this helper has to stay void.
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
}

// The name must be that of a QToolButton inside the window, as the result of findChild is used
// without a null check.
QString buttonTip(const MainWindowSession& w, const char* name)
{
    return w.form->findChild<QToolButton*>(QString::fromLatin1(name))->toolTip();
}

} // namespace

// The tests each open their own session on the same four records, so no history passes from one to
// the next. They delete or edit one record, step back or forward, and compare the stored records
// with the rows, captions and enabled commands. Questions to the operator are answered from
// w.op.confirmAnswers.
class UndoWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysTakeBackAndMakeAgain_data()
    {
        QTest::addColumn<QKeySequence>("undoKey");
        QTest::addColumn<QKeySequence>("redoKey");
        QTest::newRow("Ctrl+Z, Ctrl+Shift+Z")
            << QKeySequence(u"Ctrl+Z"_qs) << QKeySequence(u"Ctrl+Shift+Z"_qs);
        QTest::newRow("Ctrl+Z, Ctrl+Y") << QKeySequence(u"Ctrl+Z"_qs) << QKeySequence(u"Ctrl+Y"_qs);
    }
    void keysTakeBackAndMakeAgain()
    {
        QFETCH(QKeySequence, undoKey);
        QFETCH(QKeySequence, redoKey);
        MainWindowSession w;
        QVERIFY(w.open(fourRecords));
        showActive(w);
        QTableView& list = w.form->list();
        // Sorted by patronymic: Андреевич, Борисович, Викторович, Ильич. Row 2 is record 3.
        list.setFocus();
        list.setCurrentIndex(w.form->model().index(2, 0));
        // The answer is queued first because trigger() carries out the whole deletion, question
        // included, before it returns.
        w.op.confirmAnswers.enqueue(true);
        w.action("DelIt")->trigger();
        QCOMPARE(w.form->model().rowCount(), 3);
        QCOMPARE(w.form->statusText(0), u"Записей: 3"_qs);
        // The number is the record's place in the register counted from 1, not its row: the edit
        // test below changes row 0 and expects № 4.
        QCOMPARE(w.action("UndoIt")->text(), u"Отменить удаление записи № 3"_qs);
        QCOMPARE(buttonTip(w, "UndoButton"), u"Отменить удаление записи № 3"_qs);
        QVERIFY(!w.form->commandEnabled(Command::Redo));

        QTest::keySequence(&list, undoKey);
        // Comparing the whole list also checks the position: the record returns to index 2, not to
        // the end.
        QCOMPARE(w.form->state().records, fourRecords);
        QVERIFY(rowsShowTheirRecords(w));
        QCOMPARE(w.column(PatronymicColumn),
                 (QStringList{u"Андреевич"_qs, u"Борисович"_qs, u"Викторович"_qs, u"Ильич"_qs}));
        // The record taken back is the focused row again, counted in the status bar.
        QCOMPARE(w.currentRow(), 2);
        QCOMPARE(w.form->statusText(0), u"Записей: 4"_qs);
        QCOMPARE(w.form->statusText(1), u"Выбрана запись 3"_qs);
        // Nothing was saved in between, so taking back the only change leaves the register as it
        // was opened.
        QVERIFY(!w.form->state().modified);
        QVERIFY(!w.form->commandEnabled(Command::Undo));
        QCOMPARE(w.action("RedoIt")->text(), u"Повторить удаление записи № 3"_qs);
        QCOMPARE(buttonTip(w, "RedoButton"), u"Повторить удаление записи № 3"_qs);

        QTest::keySequence(&list, redoKey);
        QCOMPARE(w.form->state().records, (QList{fourRecords[0], fourRecords[1], fourRecords[3]}));
        QVERIFY(rowsShowTheirRecords(w));
        QVERIFY(w.form->state().modified);
        QCOMPARE(w.action("UndoIt")->text(), u"Отменить удаление записи № 3"_qs);
        // With nothing left to repeat, the caption falls back to the bare verb.
        QCOMPARE(w.action("RedoIt")->text(), u"Повторить"_qs);
        QVERIFY(w.op.errors.isEmpty());
    }

    // In the filter's or the search's box the keys undo the typing, not the register.
    void keysInATextBoxStayWithTheBox()
    {
        MainWindowSession w;
        QVERIFY(w.open(fourRecords));
        showActive(w);
        w.form->list().setCurrentIndex(w.form->model().index(0, 0));
        w.op.confirmAnswers.enqueue(true);
        w.action("DelIt")->trigger();
        auto* box = w.form->findChild<QLineEdit*>(u"Edit1"_qs);
        box->setFocus();
        box->selectAll();
        // Typing gives the box a history of its own, so it has something to take back when Ctrl+Z
        // arrives. A focused QLineEdit claims that key before the window's shortcut gets it.
        QTest::keyClicks(box, u"abc"_qs);
        QTest::keySequence(box, QKeySequence(u"Ctrl+Z"_qs));
        // Four records here would mean that the key had reached the register and undone the
        // deletion.
        QCOMPARE(w.form->state().records.size(), 3);
        QVERIFY(w.form->commandEnabled(Command::Undo));
    }

    void editThroughTheEditorTakenBack()
    {
        MainWindowSession w;
        QVERIFY(w.open(fourRecords));
        w.form->list().setCurrentIndex(w.form->model().index(0, 0)); // record 4, Андреевич
        // The driver is set up before the trigger because the modal editor holds trigger() until
        // it is closed.
        ModalDriver driver{[](QWidget* dialog) {
            childOf<QLineEdit>(dialog, u"O_Edit"_qs)->setText(u"Яковлевич"_qs);
            childOf<QAbstractButton>(dialog, u"AddDiplomButton"_qs)->click();
        }};
        w.action("EditIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        // Яковлевич sorts after Ильич, so the edited record moves from row 0 to row 3; undo and
        // redo below must move the row and the focus with it.
        QCOMPARE(w.column(PatronymicColumn).last(), u"Яковлевич"_qs);
        QCOMPARE(w.action("UndoIt")->text(), u"Отменить исправление записи № 4"_qs);

        w.action("UndoIt")->trigger();
        QCOMPARE(w.form->state().records, fourRecords);
        QCOMPARE(w.column(PatronymicColumn).first(), u"Андреевич"_qs);
        QCOMPARE(w.currentRow(), 0);
        QVERIFY(rowsShowTheirRecords(w));
        QCOMPARE(w.action("RedoIt")->text(), u"Повторить исправление записи № 4"_qs);
        w.action("RedoIt")->trigger();
        QCOMPARE(w.column(PatronymicColumn).last(), u"Яковлевич"_qs);
        QCOMPARE(w.currentRow(), 3);
    }

    void saveKeepsTheHistoryCloseForgetsIt()
    {
        MainWindowSession w;
        QVERIFY(w.open(fourRecords));
        w.form->list().setCurrentIndex(w.form->model().index(1, 0));
        w.op.confirmAnswers.enqueue(true);
        w.action("DelIt")->trigger();
        w.action("SaveIt")->trigger();
        // Saving clears the modified flag but leaves the deletion in the history.
        QVERIFY(!w.form->state().modified);
        QVERIFY(w.form->commandEnabled(Command::Undo));
        w.action("UndoIt")->trigger();
        QCOMPARE(w.form->state().records, fourRecords);
        // The saved file holds three records and the register four again, so here undo makes the
        // register modified, unlike in the first test.
        QVERIFY(w.form->state().modified);

        // Closing asks to save the change taken back; not saved, it is gone with the history.
        const qsizetype asked = w.op.questions.size();
        // Declines the offer to save, so the file keeps its three records.
        w.op.confirmAnswers.enqueue(false);
        w.action("CloseIt")->trigger();
        // Counted from the value before closing, as earlier commands may have asked questions too.
        QCOMPARE(w.op.questions.size(), asked + 1);
        QVERIFY(w.op.questions.last().startsWith(u"Сохранить файл"_qs));
        QVERIFY(!w.form->commandEnabled(Command::Undo) && !w.form->commandEnabled(Command::Redo));
        QCOMPARE(w.action("UndoIt")->text(), u"Отменить"_qs);
        QVERIFY(w.form->commands().openPath(w.app.path(u"uni.diplom"_qs)));
        // The file still has the deletion that was saved; the undo made after it was never
        // written.
        QCOMPARE(w.form->state().records.size(), 3);
        QVERIFY(!w.form->commandEnabled(Command::Undo));
        QVERIFY(w.op.errors.isEmpty());
    }
};

// Supplies a main() with a QApplication, which the widgets need.
QTEST_MAIN(UndoWindowTest)
#include "tst_gui_undo.moc"
