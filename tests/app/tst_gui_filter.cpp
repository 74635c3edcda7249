// The filter bar of the main window on real widgets: each keystroke and choice shows its rows
// with "Показано N из M"; sorting, search, add, edit, delete and undo work on a filtered list; a
// record the filter hides is still added, and the operator is told; the records with findings
// follow the corrections; the printout and the table export hold only the rows shown.
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterModel.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "support/MainWindowSession.h"
#include "support/ModalDriver.h"
#include "support/PdfText.h"
#include "support/ScriptedOperator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPdfWriter>
#include <QTableView>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// Field positions count from zero and serve both as list columns and as indexes for hiding
// columns.
constexpr int SurnameColumn = 3;
constexpr int NumberColumn = 10;

// Builds one register line: a sample record is split into its fields, the issue date and
// completion year are replaced, and the fields are joined again. The other fields keep what
// sampleRecord gives them, so the first name is "Иван" in each record made here.
QByteArray document(const QString& regNum, const QString& surname, const QString& number,
                    const QString& issued = u"30.06.2005"_qs)
{
    RecordFields f =
        splitRecord(sampleRecord(regNum, surname, u"Иван"_qs, u"Петрович"_qs, u"ВС"_qs, number));
    f[IssueDate] = cp1251::encode(issued);
    // The last four characters of the date are its year, so "30.06.2006" gives a completion year
    // of "2006" and the two fields agree. This needs a date written as dd.mm.yyyy.
    f[CompletionYear] = cp1251::encode(issued.right(4));
    return joinRecord(f);
}

// Registration numbers 1010 to 1015; two issued in 2006, one with a number too short.
const QList<QByteArray> sixRecords{
    document(u"1010"_qs, u"Жуков"_qs, u"10101"_qs),
    document(u"1011"_qs, u"Андреев"_qs, u"10111"_qs, u"30.06.2006"_qs),
    document(u"1012"_qs, u"Ежов"_qs, u"101"_qs),
    document(u"1013"_qs, u"Белов"_qs, u"10131"_qs),
    document(u"2014"_qs, u"Волков"_qs, u"10141"_qs, u"30.06.2006"_qs),
    document(u"2015"_qs, u"Гусев"_qs, u"10151"_qs),
};

QLineEdit* filterText(MainWindowSession& w)
{
    return w.form->findChild<QLineEdit*>(u"FilterText"_qs);
}

QComboBox* box(MainWindowSession& w, const char* name)
{
    return w.form->findChild<QComboBox*>(QString::fromLatin1(name));
}

// Selects an entry by its visible text, so the tests don't depend on the order of the entries.
// QVERIFY2 needs a void function, and on failure it marks the test failed but returns from this
// helper only, not from the test that called it.
void choose(QComboBox* box, const QString& shown)
{
    // The choices of an opened register are gathered on a thread of their own.
    (void)QTest::qWaitFor([&] { return box->findText(shown) >= 0; }, 5000);
    // Looked up again because the result of the wait is discarded; findText gives -1 when the
    // entry never came.
    const int at = box->findText(shown);
    QVERIFY2(at >= 0, qPrintable(shown));
    box->setCurrentIndex(at);
}

} // namespace

// Each test opens its own session on the same six records, so no filter, sorting or edit carries
// over from one to the next. The expected rows and counts are worked out from sixRecords: changing
// a number, a year or the order there changes them in several tests.
class FilterBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyKeystrokeShowsItsRows()
    {
        MainWindowSession w;
        QVERIFY(w.open(sixRecords));
        w.form->show();
        // Focus takes effect only in an active window, so the window is shown and activated before
        // the field gets the focus and the keys.
        QApplication::setActiveWindow(w.form.get());
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        QCOMPARE(w.form->statusText(2), QString());
        QLineEdit* text = filterText(w);
        text->setFocus();
        // The field grows from "1" to "10", "101" and "1013". The first three are found in all six
        // records, since each document number holds "101"; "1013" is found only in Белов's, with
        // registration number 1013 and document number 10131.
        const struct
        {
            const char* key;
            int rows;
        } steps[] = {{"1", 6}, {"0", 6}, {"1", 6}, {"3", 1}};
        for (const auto& step : steps) {
            QTest::keyClicks(text, QString::fromLatin1(step.key));
            QCOMPARE(w.form->model().rowCount(), step.rows);
            QCOMPARE(w.form->statusText(2),
                     u"Показано "_qs + QString::number(step.rows) + u" из 6"_qs);
        }
        QCOMPARE(w.column(SurnameColumn), QStringList{u"Белов"_qs});
        // In one column: the registration number only.
        text->setText(u"101"_qs);
        QCOMPARE(w.form->model().rowCount(), 6); // "101" is in every document number
        choose(box(w, "FilterColumn"), u"в столбце «Рег.номер»"_qs);
        // The numbers 1010 to 1013 hold "101"; 2014 and 2015 do not, so two of the six rows go.
        QCOMPARE(w.form->model().rowCount(), 4);
        // Three presses empty the field. The column choice stays, but with no text it filters
        // nothing, so all rows return and the status text is empty again.
        QTest::keyClick(text, Qt::Key_Backspace);
        QTest::keyClick(text, Qt::Key_Backspace);
        QTest::keyClick(text, Qt::Key_Backspace);
        QCOMPARE(w.form->model().rowCount(), 6);
        QCOMPARE(w.form->statusText(2), QString());
    }

    void choicesOfYearAndFindings()
    {
        MainWindowSession w;
        QVERIFY(w.open(sixRecords));
        QComboBox* years = box(w, "FilterYear");
        QTRY_COMPARE(years->count(), 3); // all, 2005, 2006
        choose(years, u"2006"_qs);
        QCOMPARE(w.column(SurnameColumn), (QStringList{u"Андреев"_qs, u"Волков"_qs}));
        QCOMPARE(w.form->statusText(2), u"Показано 2 из 6"_qs);
        // Sorted by another column, the filter stays.
        w.form->list().horizontalHeader()->setSortIndicator(SurnameColumn, Qt::DescendingOrder);
        QCOMPARE(w.column(SurnameColumn), (QStringList{u"Волков"_qs, u"Андреев"_qs}));

        // The first entry stands for all years. Without going back to it, the findings would be
        // sought among the 2006 records only, and Ежов's is from 2005.
        years->setCurrentIndex(0);
        auto* findings = w.form->findChild<QCheckBox*>(u"FilterFindings"_qs);
        findings->setChecked(true);
        QCOMPARE(w.column(SurnameColumn), QStringList{u"Ежов"_qs});
        // Corrected, the record leaves the list once the check has run again.
        w.form->list().setCurrentIndex(w.form->model().index(0, 0));
        // The driver must exist before the action is triggered, because the editor is modal and
        // holds up the test until a handler closes it.
        ModalDriver driver{[](QWidget* dialog) {
            childOf<QLineEdit>(dialog, u"DNum_Edit"_qs)->setText(u"10121"_qs);
            childOf<QAbstractButton>(dialog, u"AddDiplomButton"_qs)->click();
        }};
        w.action("EditIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QCoreApplication::processEvents();
        QCOMPARE(w.form->model().rowCount(), 0);
        QCOMPARE(w.form->statusText(2), u"Показано 0 из 6"_qs);
        // Nothing shown, yet the register can still be undone, saved and exported.
        QVERIFY(w.form->commandEnabled(Command::Undo));
        QVERIFY(w.form->commandEnabled(Command::ExportXml));
        // Undo brings back the short number "101", so the record has a finding again and returns
        // to the list.
        w.action("UndoIt")->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(w.column(SurnameColumn), QStringList{u"Ежов"_qs});
        w.form->findChild<QAbstractButton*>(u"FilterClear"_qs)->click();
        QVERIFY(!findings->isChecked());
        QCOMPARE(w.form->model().rowCount(), 6);
    }

    void aRecordTheFilterHidesIsAddedAndTold()
    {
        MainWindowSession w;
        QVERIFY(w.open(sixRecords));
        filterText(w)->setText(u"Жуков"_qs);
        QCOMPARE(w.form->model().rowCount(), 1);
        // The handlers run in order, one for each dialog step: the first fills in the record and
        // adds it, the second cancels what is shown next. So just one record is added and the
        // register grows from six to seven.
        ModalDriver driver{
            [](QWidget* dialog) {
                childOf<QLineEdit>(dialog, u"RegNo_Edit"_qs)->setText(u"3016"_qs);
                QApplication::setActiveWindow(dialog);
                for (const auto& [name, value] :
                     {std::pair{"F_Edit", u"Орлов"_qs}, std::pair{"I_Edit", u"Олег"_qs},
                      std::pair{"O_Edit", u"Ильич"_qs}, std::pair{"DSeria_Edit", u"ВС"_qs},
                      std::pair{"DNum_Edit", u"30161"_qs}}) {
                    auto* edit = childOf<QLineEdit>(dialog, QString::fromLatin1(name));
                    // Moving the focus from field to field makes each one lose it in turn, as when
                    // an operator fills in the form.
                    edit->setFocus();
                    edit->setText(value);
                }
                childOf<QComboBox>(dialog, u"SName_CB"_qs)->setEditText(u"Правоведение"_qs);
                childOf<QComboBox>(dialog, u"Specialization_CB"_qs)->setEditText(u"-"_qs);
                childOf<QComboBox>(dialog, u"Kw_CB"_qs)->setEditText(u"Юрист"_qs);
                childOf<QAbstractButton>(dialog, u"AddDiplomButton"_qs)->click();
            },
            [](QWidget* dialog) { childOf<QAbstractButton>(dialog, u"CancelButton"_qs)->click(); }};
        w.action("AddIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QCOMPARE(w.form->state().records.size(), 7);
        QCOMPARE(w.form->model().rowCount(), 1);
        QCOMPARE(w.form->statusText(2),
                 u"Показано 1 из 7. Запись № 7 добавлена, но скрыта отбором"_qs);
        // Cleared, the list shows it.
        filterText(w)->clear();
        QVERIFY(w.column(SurnameColumn).contains(u"Орлов"_qs));
        QVERIFY(w.op.errors.isEmpty());
    }

    void deleteSearchAndUndoInAFilteredList()
    {
        MainWindowSession w;
        QVERIFY(w.open(sixRecords));
        filterText(w)->setText(u"201"_qs);
        choose(box(w, "FilterColumn"), u"в столбце «Рег.номер»"_qs);
        QCOMPARE(w.column(SurnameColumn), (QStringList{u"Волков"_qs, u"Гусев"_qs}));
        // The search goes through the rows shown only.
        w.search(u"Иван"_qs);
        // Each record holds "Иван", so the search stops at each row shown: row 0, row 1, then
        // round to row 0 again.
        QCOMPARE(w.currentRow(), 0);
        w.search(u"Иван"_qs);
        QCOMPARE(w.currentRow(), 1);
        w.search(u"Иван"_qs);
        QCOMPARE(w.currentRow(), 0);

        w.form->list().setCurrentIndex(w.form->model().index(0, 0)); // Волков, record 5
        // The answer is queued first, because the deletion asks for confirmation while the action
        // runs.
        w.op.confirmAnswers.enqueue(true);
        w.action("DelIt")->trigger();
        QList<QByteArray> left = sixRecords;
        // Row 0 of the filtered list is index 4 of the register. Deleting by row number instead
        // would remove Жуков, and this comparison would fail.
        left.removeAt(4);
        QCOMPARE(w.form->state().records, left);
        QCOMPARE(w.column(SurnameColumn), QStringList{u"Гусев"_qs});
        QCOMPARE(w.form->statusText(2), u"Показано 1 из 5"_qs);
        // Unfiltered again, every record is in its place.
        filterText(w)->clear();
        QCOMPARE(w.form->model().rowCount(), 5);
        // Clearing the text left the column choice in place, so "201" again matches registration
        // numbers only. Undo therefore runs on a filtered list and must put the record back at its
        // old index 4, not at the end.
        filterText(w)->setText(u"201"_qs);
        w.action("UndoIt")->trigger();
        QCOMPARE(w.form->state().records, sixRecords);
        QCOMPARE(w.column(SurnameColumn), (QStringList{u"Волков"_qs, u"Гусев"_qs}));
        QCOMPARE(w.form->model().recordAt(w.currentRow()), 4);
        // Every row shows the record it names.
        for (int r = 0; r < w.form->model().rowCount(); ++r)
            QCOMPARE(
                w.form->model().index(r, NumberColumn).data().toString(),
                cp1251::decode(splitRecord(sixRecords.at(w.form->model().recordAt(r)))[DocNumber]));
    }

    void printoutHoldsTheRowsShown()
    {
        MainWindowSession w;
        QVERIFY(w.open(sixRecords));
        choose(box(w, "FilterYear"), u"2006"_qs);
        const QString pdf = w.app.path(u"list.pdf"_qs);
        {
            // The inner block destroys the writer, which finishes the PDF file before it is read
            // back.
            QPdfWriter writer(pdf);
            writer.setPageOrientation(QPageLayout::Landscape);
            QCOMPARE(w.form->printList(writer), 1);
        }
        // Runs of spaces and line breaks become single spaces, so a phrase wrapped in the printout
        // is still found.
        const QString text = pdfText(pdf).simplified();
        QVERIFY2(text.contains(u"(отбор: год выдачи 2006)"_qs), qPrintable(text));
        QVERIFY(text.contains(u"Андреев"_qs) && text.contains(u"Волков"_qs));
        QVERIFY(!text.contains(u"Жуков"_qs) && !text.contains(u"Гусев"_qs));
    }

    // The table export gives the rows shown, as the printout does.
    void tableExportHoldsTheRowsShown()
    {
        MainWindowSession w;
        QVERIFY(w.open(sixRecords));
        choose(box(w, "FilterYear"), u"2006"_qs);
        for (int c = 0; c < FieldCount; ++c)
            w.form->list().setColumnHidden(c, c != SurnameColumn);
        w.op.saveAnswers.enqueue(w.app.path(u"shown.csv"_qs));
        w.action("ExportTableIt")->trigger();
        const QString csv = QString::fromUtf8(readBytes(w.app.path(u"shown.csv"_qs)));
        // Two records of 2006 and one line besides them. SkipEmptyParts drops the empty piece
        // after a closing line break, which would otherwise count as a fourth.
        QCOMPARE(csv.split(u"\r\n"_qs, Qt::SkipEmptyParts).size(), 3);
        QVERIFY2(csv.contains(u"Андреев"_qs) && csv.contains(u"Волков"_qs), qPrintable(csv));
        QCOMPARE(w.op.messages.size(), 1);
        QVERIFY(w.op.messages.first().startsWith(u"Сформирован файл"_qs));
    }
};

// The moc file has to be included after the class, because a Q_OBJECT class defined in a .cpp file
// needs its generated code in the same unit; QtTest finds the private slots through it.
QTEST_MAIN(FilterBarTest)
#include "tst_gui_filter.moc"
