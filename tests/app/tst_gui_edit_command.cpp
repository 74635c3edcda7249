// The edit command on the main window with the real record editor: a record whose type the
// classifier lacks is corrected by choosing one, and the edited row stays in view wherever the
// sort puts it.
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterModel.h"
#include "records/RecordConfirmation.h"
#include "records/ui/DateBox.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "support/MainWindowSession.h"
#include "support/ModalDriver.h"
#include "support/ScriptedOperator.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

void click(QWidget* dialog, const char* button)
{
    childOf<QAbstractButton>(dialog, QString::fromLatin1(button))->click();
}

QString text(QWidget* dialog, const char* name)
{
    return childOf<QLineEdit>(dialog, QString::fromLatin1(name))->text();
}

const QList<QByteArray> threeRecords{
    sampleRecord(u"0001"_qs, u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs, u"ВС"_qs, u"11111"_qs),
    sampleRecord(u"0002"_qs, u"Андреев"_qs, u"Иван"_qs, u"Борисович"_qs, u"ВС"_qs, u"22222"_qs),
    sampleRecord(u"0003"_qs, u"Ежов"_qs, u"Олег"_qs, u"Викторович"_qs, u"ВС"_qs, u"33333"_qs),
};

} // namespace

class EditCommandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editARecordOfAnUnknownType()
    {
        // An import stores -1 for a type name it did not know.
        RecordFields f = splitRecord(threeRecords[1]);
        f[DocType] = "-1";
        MainWindowSession w;
        QVERIFY(w.open({joinRecord(f)}));
        w.form->list().setCurrentIndex(w.form->model().index(0, 0));

        bool refusedUnchosen = false;
        ModalDriver driver{[&](QWidget* dialog) {
            auto* types = childOf<QComboBox>(dialog, u"DType_CB"_qs);
            QCOMPARE(types->currentIndex(), -1);
            QCOMPARE(types->currentText(), QString());
            QCOMPARE(text(dialog, "F_Edit"), u"Андреев"_qs);
            click(dialog, "AddDiplomButton");
            refusedUnchosen = dialog->isVisible();
            types->setCurrentIndex(2);
            click(dialog, "AddDiplomButton");
        }};
        w.action("EditIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QVERIFY(refusedUnchosen);
        QVERIFY(w.op.messages.isEmpty());
        f[DocType] = "2";
        QCOMPARE(w.form->state().records, QList<QByteArray>{joinRecord(f)});
        QCOMPARE(w.column(2), QStringList{w.form->classifiers().docTypeName(2).value()});
        QVERIFY(w.form->state().modified);
    }

    // A record stored without a date of issue opens with the date empty; OK waits for one.
    void editARecordWithoutADateOfIssue()
    {
        RecordFields f = splitRecord(threeRecords[1]);
        f[IssueDate] = "";
        MainWindowSession w;
        QVERIFY(w.open({joinRecord(f)}));
        w.form->list().setCurrentIndex(w.form->model().index(0, 0));

        bool refusedEmpty = false;
        ModalDriver driver{[&](QWidget* dialog) {
            auto* date = childOf<DateBox>(dialog, u"IssDate_C"_qs);
            QVERIFY(date->isEmpty());
            click(dialog, "AddDiplomButton");
            refusedEmpty = dialog->isVisible();
            date->setEnteredDate(QDate(2005, 7, 1));
            click(dialog, "AddDiplomButton");
        }};
        w.action("EditIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QVERIFY(refusedEmpty);
        QCOMPARE(w.op.messages, QStringList{issueDateMissingMessage()});
        f[IssueDate] = "01.07.2005";
        QCOMPARE(w.form->state().records, QList<QByteArray>{joinRecord(f)});
    }

    // A record the editor cannot show is named by the number the status bar shows for it, not
    // by its place in the file: the list is sorted.
    void refusalNamesTheRecordAsTheStatusBarDoes()
    {
        RecordFields f = splitRecord(threeRecords[0]);
        f[DocType] = "x";
        MainWindowSession w;
        QVERIFY(w.open({joinRecord(f), threeRecords[1], threeRecords[2]}));
        // Sorted by patronymic: "Ильич" of the file's first record comes last.
        w.form->list().setCurrentIndex(w.form->model().index(2, 0));
        QCOMPARE(w.form->statusText(1), u"Выбрана запись 3"_qs);
        w.action("EditIt")->trigger();
        QCOMPARE(w.op.messages.size(), 1);
        QVERIFY2(w.op.messages[0].startsWith(u"Запись № 3 "_qs), qPrintable(w.op.messages[0]));
    }

    void editKeepsTheFocusedRowInView()
    {
        // Enough rows that a short window shows only a few of them at a time.
        QList<QByteArray> records;
        for (int n = 0; n < 200; ++n)
            records.append(sampleRecord(QString::number(1000 + n), u"Жуков"_qs, u"Пётр"_qs,
                                        u"Борисович"_qs, u"ВС"_qs, QString::number(10000 + n)));
        MainWindowSession w;
        QVERIFY(w.open(records));
        w.form->resize(900, 300);
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QTableView& list = w.form->list();
        list.setCurrentIndex(w.form->model().index(0, 0));

        // A new patronymic sorts the edited row to the end of the list.
        ModalDriver driver{[](QWidget* dialog) {
            childOf<QLineEdit>(dialog, u"O_Edit"_qs)->setText(u"Яковлевич"_qs);
            click(dialog, "AddDiplomButton");
        }};
        w.action("EditIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QCOMPARE(w.currentRow(), records.size() - 1);
        QCOMPARE(w.form->model().index(w.currentRow(), 5).data().toString(), u"Яковлевич"_qs);
        QVERIFY(list.viewport()->rect().contains(list.visualRect(list.currentIndex())));
        QCOMPARE(w.form->statusText(1), u"Выбрана запись 200"_qs);
    }
};

QTEST_MAIN(EditCommandTest)
#include "tst_gui_edit_command.moc"
