// The list written as a table: the columns given in their order with the list's captions,
// names in place of codes, dates as dates and every other cell as a text, the heading row
// frozen and the columns as wide as their texts; and a table exported and imported again gives
// the same records.
#include "app/ListTableExport.h"
#include "core/Parallel.h"
#include "io/Cp1251.h"
#include "list/ListColumns.h"
#include "list/RecordCells.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "table/TableImport.h"
#include "table/TableReader.h"
#include "table/ZipArchive.h"

#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace veritan;
using namespace veritan::test;

namespace {

// Records as a saved register holds them: cleaned, the institution the one in force on the
// date of issue.
const QList<QByteArray> records{
    recordLine({u"0012"_qs, u"1"_qs, u"3"_qs, u"Иванов"_qs, u"Пётр"_qs, u"Сергеевич"_qs, u"2016"_qs,
                u"2020"_qs, u"30.06.2020"_qs, u"АБ"_qs, u"0123456"_qs, u"-"_qs, u"Экономика"_qs,
                u"Финансы"_qs, u"Экономист"_qs, u"1"_qs}),
    recordLine({u"0013"_qs, u"0"_qs, u"0"_qs, u"Петрова-Сидорова"_qs, u"Анна"_qs, u"Ивановна"_qs,
                u"1998"_qs, u"2003"_qs, u"01.07.2003"_qs, u"ПП"_qs, u"1000002"_qs,
                u"3010180A001PB1"_qs, u"Машины и аппараты; пищевые"_qs, u"Технология"_qs,
                u"Инженер-механик"_qs, u"6"_qs}),
    recordLine({u"Р-3"_qs, u"2"_qs, u"2"_qs, u"О'Нил"_qs, u"Мэри"_qs, u"Джон"_qs, u"2018"_qs,
                u"2020"_qs, u"01.07.2020"_qs, u"МГ"_qs, u"7000001"_qs, u"-"_qs, u"Право"_qs,
                u"Гражданское право"_qs, u"Магистр права"_qs, u"1"_qs}),
};

std::vector<int> allColumns()
{
    std::vector<int> columns(FieldCount);
    std::iota(columns.begin(), columns.end(), 0);
    return columns;
}

QByteArray entry(const QString& path, const QString& name)
{
    ZipArchive zip;
    if (!zip.open(path).isEmpty())
        return {};
    QByteArray out;
    zip.read(name, out, 1 << 26);
    return out;
}

} // namespace

class TableExportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("xlsx") << u"xlsx"_qs;
        QTest::newRow("ods") << u"ods"_qs;
        QTest::newRow("csv") << u"csv"_qs;
    }
    // Exported in the list's order and imported again into an empty register: the same
    // records, byte for byte, in that order.
    void roundTrip()
    {
        QFETCH(QString, extension);
        TempApp app;
        const Classifiers classifiers = app.loadClassifiers();
        const RecordCells cells(classifiers);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"список."_qs + extension);
        const std::vector<quint32> order{2, 0, 1};
        QCOMPARE(exportListTable(path, records, order, cells, allColumns(), OutputMode()), QString());

        const Table table = readTable(path);
        QVERIFY2(table.ok(), qPrintable(table.error));
        const TableHeading heading = findHeading(table);
        RegisterState state;
        state.fileName = dir.filePath(u"new.diplom"_qs);
        state.listsCreated = true;
        const TableImportPlan plan =
            planTableImport(table, heading, guessMapping(heading), state, classifiers);
        QVERIFY2(plan.ok(), qPrintable(plan.error));
        QVERIFY2(plan.rejected.isEmpty(), qPrintable(plan.rejected.value(0).reason));
        QList<QByteArray> lines;
        for (const ImportedRow& row : plan.accepted)
            lines.append(row.line);
        QCOMPARE(lines, (QList<QByteArray>{records.at(2), records.at(0), records.at(1)}));
    }

    // The columns shown and their order on screen decide the table's columns.
    void chosenColumns()
    {
        TempApp app;
        const Classifiers classifiers = app.loadClassifiers();
        const RecordCells cells(classifiers);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"t.csv"_qs);
        const std::vector<quint32> order{0};
        QCOMPARE(exportListTable(path, records, order, cells, {Surname, DocNumber, School, Level}, OutputMode()),
                 QString());
        QCOMPARE(readBytes(path),
                 QByteArray("\xEF\xBB\xBF") +
                     u"Фамилия;Номер;Учебное заведение;Уровень\r\n"
                     "Иванов;0123456;Северо-Западный государственный технический университет;"
                     "высшее/бакалавр\r\n"_qs.toUtf8());
    }

    // Inside the workbook: the heading row frozen, widths for every column, the number kept as
    // a text with its zero, the date a day number shown through a date format.
    void xlsxInside()
    {
        TempApp app;
        const Classifiers classifiers = app.loadClassifiers();
        const RecordCells cells(classifiers);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"t.xlsx"_qs);
        const std::vector<quint32> order{0};
        QCOMPARE(exportListTable(path, records, order, cells, {RegNum, IssueDate, DocNumber}, OutputMode()),
                 QString());
        const QByteArray sheet = entry(path, u"xl/worksheets/sheet1.xml"_qs);
        QVERIFY(sheet.contains("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                               "state=\"frozen\"/>"));
        QCOMPARE(sheet.count("<col "), 3);
        // Made under a temporary name, the file still gets the mode of a new file.
        QVERIFY(QFileInfo(path).permissions() & QFileDevice::ReadGroup);
        QVERIFY(sheet.contains("t=\"inlineStr\"><is><t>0123456</t></is>"));
        QVERIFY(sheet.contains("t=\"inlineStr\"><is><t>0012</t></is>"));
        // 30.06.2020 is day 44012 of the 1900 system.
        const qsizetype date = sheet.indexOf("<c r=\"B2\"");
        QVERIFY(date > 0);
        QVERIFY(sheet.mid(date, 40).contains("><v>44012</v></c>"));
        QVERIFY(entry(path, u"xl/styles.xml"_qs).contains("formatCode=\"dd.mm.yyyy\""));
    }

    void odsInside()
    {
        TempApp app;
        const Classifiers classifiers = app.loadClassifiers();
        const RecordCells cells(classifiers);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"t.ods"_qs);
        const std::vector<quint32> order{0};
        QCOMPARE(exportListTable(path, records, order, cells, {IssueDate, DocNumber}, OutputMode()), QString());
        QCOMPARE(readBytes(path).mid(30, 8), QByteArray("mimetype"));
        const QByteArray content = entry(path, u"content.xml"_qs);
        QVERIFY(content.contains("office:value-type=\"date\" office:date-value=\"2020-06-30\""));
        QVERIFY(content.contains("office:value-type=\"string\"><text:p>0123456</text:p>"));
        QVERIFY(content.contains("<table:table-header-rows>"));
        QVERIFY(entry(path, u"settings.xml"_qs)
                    .contains("\"VerticalSplitPosition\" config:type=\"int\">1<"));
    }

    // Many rows are made into text on all cores; the file is the same as on one, rows in the
    // list's order.
    void sameOnAnyThreads()
    {
        TempApp app;
        const Classifiers classifiers = app.loadClassifiers();
        const RecordCells cells(classifiers);
        QList<QByteArray> many;
        std::vector<quint32> order;
        for (int i = 0; i < 30000; ++i) {
            RecordFields f = splitRecord(records.at(i % 3));
            f[RegNum] = QByteArray::number(i);
            many.append(joinRecord(f));
            order.push_back(quint32(29999 - i));
        }
        QTemporaryDir dir;
        QByteArray written[2];
        for (int k = 0; k < 2; ++k) {
            ParallelScope scope(k == 0 ? 1 : 8);
            const QString path = dir.filePath(QString::number(k) + u".csv"_qs);
            QCOMPARE(exportListTable(path, many, order, cells, {RegNum, Surname}, OutputMode()), QString());
            written[k] = readBytes(path);
        }
        QCOMPARE(written[1], written[0]);
        const QList<QByteArray> lines = written[0].split('\n');
        QCOMPARE(lines.size(), 30002); // heading, rows, nothing after the last line end
        QCOMPARE(lines.at(1),
                 QByteArray("29999;") +
                     cp1251::decode(splitRecord(records.at(29999 % 3))[Surname]).toUtf8() + "\r");
        QCOMPARE(lines.at(30000).left(2), QByteArray("0;"));
    }

    // A name held by a folder is refused, and nothing is left beside it.
    void refusedName_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("xlsx") << u"xlsx"_qs;
        QTest::newRow("ods") << u"ods"_qs;
        QTest::newRow("csv") << u"csv"_qs;
    }
    void refusedName()
    {
        QFETCH(QString, extension);
        TempApp app;
        const Classifiers classifiers = app.loadClassifiers();
        const RecordCells cells(classifiers);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"t."_qs + extension);
        QVERIFY(QDir().mkdir(path));
        const std::vector<quint32> order{0};
        const QString error = exportListTable(path, records, order, cells, allColumns(), OutputMode());
        QVERIFY2(error.contains(u"папка"_qs), qPrintable(error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{u"t."_qs + extension});
    }
};

QTEST_GUILESS_MAIN(TableExportTest)
#include "tst_table_export.moc"
