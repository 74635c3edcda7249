// The panel of records to correct in the main window: it lists the findings of the open register
// with their counts, follows every change (a delete, its undo, an edit through the editor), opens
// the record of a row in the editor on a double click, checks nothing while hidden and is empty
// once the register is closed.
#include "app/ui/FindingsModel.h"
#include "app/ui/FindingsPanel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterModel.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "support/MainWindowSession.h"
#include "support/ModalDriver.h"
#include "support/ScriptedOperator.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// Record 2 has a number too short, record 3 repeats record 1.
const QList<QByteArray> records{
    sampleRecord(u"0001"_qs, u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs, u"ВС"_qs, u"11111"_qs),
    sampleRecord(u"0002"_qs, u"Андреев"_qs, u"Иван"_qs, u"Борисович"_qs, u"ВС"_qs, u"222"_qs),
    sampleRecord(u"0003"_qs, u"Ежов"_qs, u"Олег"_qs, u"Викторович"_qs, u"ВС"_qs, u"11111"_qs),
    sampleRecord(u"0004"_qs, u"Фомин"_qs, u"Антон"_qs, u"Андреевич"_qs, u"ВС"_qs, u"44444"_qs),
};

// The rows of the panel: record number and reason.
QStringList shownFindings(MainWindowSession& w)
{
    // The panel checks on a thread of its own; its findings arrive as an event.
    QCoreApplication::processEvents();
    if (w.form->findings().isVisible())
        (void)QTest::qWaitFor([&] { return w.form->findings().isCurrent(); }, 5000);
    QStringList out;
    const QAbstractItemModel& m = *w.form->findings().list().model();
    for (int r = 0; r < m.rowCount(); ++r)
        out.append(m.index(r, FindingsModel::RecordColumn).data().toString() + u' ' +
                   m.index(r, FindingsModel::SurnameColumn).data().toString() + u": " +
                   m.index(r, FindingsModel::ReasonColumn).data().toString());
    return out;
}

QString counts(MainWindowSession& w)
{
    return w.form->findings().findChild<QLabel*>(u"FindingCounts"_qs)->text();
}

const QString shortNumber = u"2 Андреев: Номер документа слишком короткий!"_qs;
const QString repeated = u"3 Ежов: Документ такого типа с таким номером и серией уже присутствует "
                         u"в списке: запись № 1"_qs;

void showWindow(MainWindowSession& w)
{
    w.form->show();
    QApplication::setActiveWindow(w.form.get());
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
}

} // namespace

class FindingsPanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsAndFollowsTheChanges()
    {
        MainWindowSession w;
        showWindow(w);
        QVERIFY(w.open(records));
        QVERIFY(w.form->findings().isVisible());
        QCOMPARE(shownFindings(w), (QStringList{shortNumber, repeated}));
        QCOMPARE(counts(w), u"Замечаний: 2, записей с замечаниями: 2. Номер документа не числовой "
                            u"или слишком короткий: 1; Документ повторяется: 1"_qs);

        // The first of the pair deleted: the other is no repeat any more, and the short
        // number's record keeps its place.
        w.form->list().setCurrentIndex(w.form->model().index(3, 0)); // Ильич, record 1
        QCOMPARE(w.form->model().recordAt(3), 0);
        w.op.confirmAnswers.enqueue(true);
        w.action("DelIt")->trigger();
        QCOMPARE(shownFindings(w), QStringList{u"1 Андреев: Номер документа слишком короткий!"_qs});
        w.action("UndoIt")->trigger();
        QCOMPARE(shownFindings(w), (QStringList{shortNumber, repeated}));

        // Corrected in the editor: the panel drops the finding.
        ModalDriver driver{[](QWidget* dialog) {
            childOf<QLineEdit>(dialog, u"DNum_Edit"_qs)->setText(u"22222"_qs);
            childOf<QAbstractButton>(dialog, u"AddDiplomButton"_qs)->click();
        }};
        w.form->list().setCurrentIndex(w.form->model().index(1, 0)); // Борисович, record 2
        w.action("EditIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QCOMPARE(shownFindings(w), QStringList{repeated});

        w.op.confirmAnswers.enqueue(false); // not saved
        w.action("CloseIt")->trigger();
        QCOMPARE(shownFindings(w), QStringList());
        QCOMPARE(counts(w), QString());
        QVERIFY(w.op.errors.isEmpty());
    }

    void doubleClickOpensTheRecord()
    {
        MainWindowSession w;
        showWindow(w);
        QVERIFY(w.open(records));
        QCOMPARE(shownFindings(w), (QStringList{shortNumber, repeated}));
        QTableView& list = w.form->findings().list();
        QString shownSurname;
        ModalDriver driver{[&](QWidget* dialog) {
            shownSurname = childOf<QLineEdit>(dialog, u"F_Edit"_qs)->text();
            childOf<QAbstractButton>(dialog, u"CancelButton"_qs)->click();
        }};
        const QRect row = list.visualRect(list.model()->index(1, FindingsModel::ReasonColumn));
        // A double click: a click, then the second press that makes it one.
        QVERIFY(list.viewport()->rect().contains(row.center()));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row.center());
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QCOMPARE(shownSurname, u"Ежов"_qs);
        // The record is the focused row of the list as well.
        QCOMPARE(w.form->model().recordAt(w.currentRow()), 2);
    }

    // A register held by another window is opened read-only: a double click shows the record,
    // but the editor, which could change it, stays closed.
    void readOnlyRegisterIsNotEdited()
    {
        MainWindowSession first;
        QVERIFY(first.open(records));
        MainWindowSession w;
        showWindow(w);
        w.op.fileAnswers.enqueue(first.app.path(u"uni.diplom"_qs));
        w.op.confirmAnswers.enqueue(true); // read-only
        w.action("OpenIt")->trigger();
        QVERIFY(w.form->state().isReadOnly());
        QCOMPARE(shownFindings(w), (QStringList{shortNumber, repeated}));
        QTableView& list = w.form->findings().list();
        const QRect row = list.visualRect(list.model()->index(0, FindingsModel::ReasonColumn));
        ModalDriver noDialog({}, 300);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row.center());
        QTest::qWait(50);
        QVERIFY2(noDialog.done(), qPrintable(noDialog.failures()));
        QCOMPARE(w.form->model().recordAt(w.currentRow()), 1);
        QCOMPARE(w.form->state().records, records);
        w.form->state().modified = false;
    }

    void hiddenPanelChecksNothing()
    {
        MainWindowSession w;
        showWindow(w);
        w.form->findings().toggleViewAction()->trigger();
        QVERIFY(!w.form->findings().isVisible());
        QVERIFY(w.open(records));
        QCoreApplication::processEvents();
        QVERIFY(!w.form->findings().isCurrent());
        w.form->findings().toggleViewAction()->trigger();
        QVERIFY(w.form->findings().isVisible());
        QCOMPARE(shownFindings(w), (QStringList{shortNumber, repeated}));
        QVERIFY(w.form->findings().isCurrent());
    }
};

QTEST_MAIN(FindingsPanelTest)
#include "tst_gui_findings.moc"
