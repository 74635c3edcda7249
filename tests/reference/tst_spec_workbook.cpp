// Reading the speciality classifier workbook: every row to the last used one, numbers as the
// spreadsheet shows them, and clear messages for a missing or broken workbook.
#include "reference/SpecWorkbook.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

// Workbooks are read through readSpecWorkbook, which returns rows and an error text together: a
// good file gives rows, and each fault gives a message and no rows. The second argument is the
// name quoted in messages, separate from the path that is opened. The number formatting is also
// tested by itself through numberCellText, without a workbook.
class SpecWorkbookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEveryRowToTheLastUsedOne()
    {
        const QString path = testDataPath(QStringLiteral("reference/spec_small.xls"));
        // The bytes are kept to compare at the end, since reading must leave the workbook
        // unchanged.
        const QByteArray before = readBytes(path);
        const SpecWorkbook book = readSpecWorkbook(path, QStringLiteral("spec.xls"));
        QVERIFY2(book.ok(), qPrintable(book.error));
        // The count must hold before the at() calls below, which require an index inside the list.
        QCOMPARE(book.rows.size(), 10);
        QCOMPARE(book.rows.at(0).code, QStringLiteral("Код"));
        QCOMPARE(book.rows.at(2).code, QStringLiteral("1-40 01 01 01"));
        QCOMPARE(book.rows.at(2).name, QStringLiteral("Встроенные системы"));
        QCOMPARE(book.rows.at(2).qualification, QStringLiteral("Программист"));
        QCOMPARE(book.rows.at(3).qualification, QString()); // empty cell
        QCOMPARE(book.rows.at(7).code, QString());          // empty row inside the range
        QCOMPARE(book.rows.at(8).code, QStringLiteral("1234567"));
        QCOMPARE(book.rows.at(8).name, QStringLiteral("2.5"));
        QCOMPARE(book.rows.at(9).code, QStringLiteral("1-74 02 01"));
        QCOMPARE(book.rows.at(9).name, QStringLiteral("Агрономия"));
        QCOMPARE(readBytes(path), before);
    }

    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A whole number must appear without exponent or lost digits: 1750101.0 gives "1750101",
        // where QString::number with its default six significant digits would give "1.7501e+06".
        QTest::newRow("whole") << 1750101.0 << QStringLiteral("1750101");
        QTest::newRow("negative whole") << -3.0 << QStringLiteral("-3");
        QTest::newRow("fraction") << 2.5 << QStringLiteral("2.5");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    }
    void numberTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(numberCellText(value), text);
    }

    void faults_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("start");
        QTest::newRow("missing") << QByteArray()
                                 << QStringLiteral("Файл настроек \"spec.xls\" не найден");
        QTest::newRow("not a workbook")
            << QByteArray("Код;Название\r\n")
            << QStringLiteral("Не удалось прочитать классификатор специальностей \"spec.xls\"");
        // A damaged workbook on which FreeXL itself crashes: the reading fails, the test runs on.
        QTest::newRow("crashes the library")
            << readBytes(testDataPath(QStringLiteral("reference/spec_crashes_freexl.xls")))
            << QStringLiteral("Не удалось прочитать классификатор специальностей \"spec.xls\"");
    }
    void faults()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, start);
        QTemporaryDir dir;
        // The file is called VUZspec.xls on disk while the expected messages say "spec.xls", so
        // they must quote the name passed in and not the path.
        const QString path = dir.filePath(QStringLiteral("VUZspec.xls"));
        if (!content.isEmpty())
            writeBytes(path, content);
        const SpecWorkbook book = readSpecWorkbook(path, QStringLiteral("spec.xls"));
        QVERIFY(!book.ok());
        // Only the start is compared, which leaves the message free to go on with details of the
        // failure.
        QVERIFY2(book.error.startsWith(start), qPrintable(book.error));
        // A failed read must not hand over the rows it had gathered so far.
        QVERIFY(book.rows.isEmpty());
    }

    void sampleWorkbookReads()
    {
        const SpecWorkbook book = readSpecWorkbook(
            sampleFilesPath() + QStringLiteral("/VUZspec.xls"), QStringLiteral("spec.xls"));
        QVERIFY2(book.ok(), qPrintable(book.error));
        // Checking the last row shows that reading neither stops early nor adds empty rows behind
        // the data.
        QCOMPARE(book.rows.last().code, QStringLiteral("1750101"));
    }
};

QTEST_MAIN(SpecWorkbookTest)
#include "tst_spec_workbook.moc"
