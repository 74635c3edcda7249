// The import dialog on real widgets, and both table commands of the main window: the guess
// from the headings, a value for every row, the rows as they will be stored and the rejected
// ones, the mapping kept for the next table, and the list out as a table as it is shown.
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterModel.h"
#include "io/Cp1251.h"
#include "register/RecordsFingerprint.h"
#include "register/RecoveryJournal.h"
#include "support/MainWindowSession.h"
#include "support/ModalDriver.h"
#include "table/TableReader.h"
#include "table/ui/TableImportDialog.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

QString fixture(const QString& name)
{
    return testDataPath(u"table/"_qs + name);
}

QComboBox* columnBox(QWidget* dialog, int field)
{
    return childOf<QComboBox>(dialog, u"Column%1"_qs.arg(field));
}

QComboBox* valueBox(QWidget* dialog, int field)
{
    return childOf<QComboBox>(dialog, u"Value%1"_qs.arg(field));
}

QString summary(QWidget* dialog)
{
    return childOf<QLabel>(dialog, u"TableSummaryLabel"_qs)->text();
}

QString cell(QWidget* dialog, const char* view, int row, int column)
{
    const QAbstractItemModel* m = childOf<QTableView>(dialog, QString::fromLatin1(view))->model();
    return m->index(row, column).data().toString();
}

// The dean's list lacks level and type: one value each for every row.
void giveLevelAndType(QWidget* dialog)
{
    valueBox(dialog, Level)->setEditText(u"высшее/бакалавр"_qs);
    valueBox(dialog, DocType)->setEditText(u"Диплом бакалавра"_qs);
}

} // namespace

class GuiTableImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void guessValuesAndOutcome()
    {
        MainWindowSession w;
        QVERIFY(w.open({}));
        const Table table = readTable(fixture(u"dean_list.xlsx"_qs));
        QVERIFY(table.ok());
        TableImportDialog dialog(table, w.form->state(), w.form->classifiers(), w.form->location(),
                                 w.op);
        // Guessed from the heading row, in capitals and small letters: B is the surname.
        QCOMPARE(columnBox(&dialog, Surname)->currentText(), u"B: ФАМИЛИЯ"_qs);
        QCOMPARE(columnBox(&dialog, FirstName)->currentText(), u"C: имя"_qs);
        QCOMPARE(columnBox(&dialog, RegNum)->currentText(), u"H: Рег. номер"_qs);
        QCOMPARE(columnBox(&dialog, Level)->currentIndex(), 0);
        QVERIFY(valueBox(&dialog, Level)->isEnabled());
        QVERIFY(!valueBox(&dialog, Surname)->isEnabled());
        auto* add = childOf<QPushButton>(&dialog, u"AddRowsButton"_qs);
        QVERIFY(!add->isEnabled());
        QVERIFY2(summary(&dialog).contains(u"«Тип документа», «Уровень образования»"_qs),
                 qPrintable(summary(&dialog)));

        giveLevelAndType(&dialog);
        QCOMPARE(summary(&dialog), u"Будет добавлено записей: 3; отклонено строк: 1"_qs);
        QVERIFY(add->isEnabled());
        QCOMPARE(add->text(), u"Добавить 3"_qs);
        // The rows as they will be stored: the surname in capitals gets the editor's form.
        QCOMPARE(cell(&dialog, "TablePreview", 1, 0), u"5"_qs);
        QCOMPARE(cell(&dialog, "TablePreview", 1, 1 + Surname), u"Борисов"_qs);
        QCOMPARE(cell(&dialog, "TablePreview", 1, 1 + Level), u"высшее/бакалавр"_qs);
        QCOMPARE(cell(&dialog, "TablePreview", 1, 1 + DocNumber), u"0123457"_qs);
        QCOMPARE(cell(&dialog, "TableRejected", 0, 0), u"7"_qs);
        QCOMPARE(cell(&dialog, "TableRejected", 0, 1), u"G: Номер"_qs);
        QCOMPARE(cell(&dialog, "TableRejected", 0, 2), u"Номер документа слишком короткий!"_qs);
        // The reason column ends at the view's edge; a long reason is read on hover.
        QCOMPARE(childOf<QTableView>(&dialog, u"TableRejected"_qs)
                     ->model()
                     ->index(0, 2)
                     .data(Qt::ToolTipRole)
                     .toString(),
                 u"Номер документа слишком короткий!"_qs);

        // The document number as one value for every row: the field needs one, and then every
        // row after the first repeats the first one's document.
        columnBox(&dialog, DocNumber)->setCurrentIndex(0);
        QVERIFY(valueBox(&dialog, DocNumber)->isEnabled());
        QVERIFY(!add->isEnabled());
        valueBox(&dialog, DocNumber)->setEditText(u"7777777"_qs);
        QCOMPARE(summary(&dialog), u"Будет добавлено записей: 1; отклонено строк: 3"_qs);
        QCOMPARE(dialog.plan().accepted.size(), 1);
    }

    // Confirmed with "keep": the next table of the kind opens with the same mapping; the
    // rejected rows can be saved as a table.
    void mappingKeptAndRejectedSaved()
    {
        MainWindowSession w;
        QVERIFY(w.open({}));
        const Table table = readTable(fixture(u"dean_list.ods"_qs));
        {
            TableImportDialog dialog(table, w.form->state(), w.form->classifiers(),
                                     w.form->location(), w.op);
            giveLevelAndType(&dialog);
            w.op.saveAnswers.enqueue(w.app.path(u"rejected.ods"_qs));
            childOf<QPushButton>(&dialog, u"SaveRejectedButton"_qs)->click();
            QTimer::singleShot(
                0, &dialog, [&] { childOf<QPushButton>(&dialog, u"AddRowsButton"_qs)->click(); });
            QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        }
        QVERIFY(QFile::exists(w.app.location().path(TableImportDialog::keptMappingName())));
        const Table rejected = readTable(w.app.path(u"rejected.ods"_qs));
        QVERIFY2(rejected.ok(), qPrintable(rejected.error));
        QCOMPARE(rejected.rows.size(), 2);
        QCOMPARE(rejected.rows.at(1).cell(0).text, u"7"_qs);
        QCOMPARE(rejected.rows.at(1).cell(2).text, u"Гусев"_qs);
        QCOMPARE(rejected.rows.at(1).cells.last().text, u"Номер документа слишком короткий!"_qs);

        TableImportDialog again(readTable(fixture(u"dean_list.xlsx"_qs)), w.form->state(),
                                w.form->classifiers(), w.form->location(), w.op);
        QCOMPARE(valueBox(&again, Level)->currentText(), u"высшее/бакалавр"_qs);
        QCOMPARE(summary(&again), u"Будет добавлено записей: 3; отклонено строк: 1"_qs);
        QVERIFY(w.op.messages.isEmpty());
    }

    // "Импорт из таблицы..." adds the confirmed rows to the open register as one change: the
    // list shows them, the register is modified and the journal holds them.
    void importCommand()
    {
        MainWindowSession w;
        QVERIFY(w.open({sampleRecord(u"0001"_qs, u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs)}));
        w.op.fileAnswers.enqueue(fixture(u"dean_list.xls"_qs));
        ModalDriver driver;
        driver.addClosing([](QWidget* dialog) {
            giveLevelAndType(dialog);
            childOf<QPushButton>(dialog, u"AddRowsButton"_qs)->click();
        });
        w.action("ImportTableIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        QCOMPARE(w.form->state().records.size(), 4);
        QCOMPARE(w.form->model().rowCount(), 4);
        QVERIFY(w.form->state().modified);
        QCOMPARE(w.op.messages, QStringList{u"Добавлено записей: 3"_qs});
        QCOMPARE(w.form->statusText(0), u"Записей: 4"_qs);
        QList<QByteArray> replayed{w.form->state().records.first()};
        const auto replay = RecoveryJournal::replay(
            w.form->state().journal->path(), RecordsFingerprint::of(replayed), replayed);
        QCOMPARE(replay.error, QString());
        QCOMPARE(replayed, w.form->state().records);
        QVERIFY(w.op.errors.isEmpty());
    }

    // Cancelled, nothing changes; a table that cannot be read is named in a message.
    void importCancelledOrRefused()
    {
        MainWindowSession w;
        QVERIFY(w.open({}));
        w.op.fileAnswers.enqueue(fixture(u"with_gaps.xlsx"_qs));
        {
            ModalDriver driver;
            driver.addClosing(
                [](QWidget* dialog) { childOf<QPushButton>(dialog, u"CancelButton"_qs)->click(); });
            w.action("ImportTableIt")->trigger();
            QVERIFY2(driver.done(), qPrintable(driver.failures()));
        }
        QVERIFY(w.form->state().records.isEmpty());
        QVERIFY(!w.form->state().modified);
        writeBytes(w.app.path(u"cut.xlsx"_qs), QByteArray("PK\x03\x04 not a zip"));
        w.op.fileAnswers.enqueue(w.app.path(u"cut.xlsx"_qs));
        w.action("ImportTableIt")->trigger();
        QCOMPARE(w.op.messages.size(), 1);
        QVERIFY2(w.op.messages.first().startsWith(u"Импорт не выполнен. Таблица \""_qs) &&
                     w.op.messages.first().contains(u"cut.xlsx"_qs),
                 qPrintable(w.op.messages.first()));
    }

    // "Экспорт в таблицу..." writes the list as shown: its visible columns in their order on
    // screen, its rows in its order.
    void exportCommand()
    {
        MainWindowSession w;
        QVERIFY(w.open({sampleRecord(u"0001"_qs, u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs),
                        sampleRecord(u"0002"_qs, u"Андреев"_qs, u"Иван"_qs, u"Борисович"_qs)}));
        QHeaderView* header = w.form->list().horizontalHeader();
        for (int c = 0; c < FieldCount; ++c)
            w.form->list().setColumnHidden(c, c != Surname && c != RegNum && c != DocNumber);
        header->moveSection(header->visualIndex(Surname), 0);
        w.op.saveAnswers.enqueue(w.app.path(u"list.csv"_qs));
        w.action("ExportTableIt")->trigger();
        QCOMPARE(w.op.saveRequests.size(), 1);
        QVERIFY(w.op.saveRequests.first().endsWith(u"uni.xlsx"_qs));
        QCOMPARE(
            readBytes(w.app.path(u"list.csv"_qs)),
            QByteArray("\xEF\xBB\xBF") +
                u"Фамилия;Рег.номер;Номер\r\nАндреев;0002;0002\r\nЖуков;0001;0001\r\n"_qs.toUtf8());
        QCOMPARE(w.op.messages.size(), 1);
        QVERIFY(w.op.messages.first().startsWith(u"Сформирован файл"_qs));
    }
};

QTEST_MAIN(GuiTableImportTest)
#include "tst_gui_table_import.moc"
