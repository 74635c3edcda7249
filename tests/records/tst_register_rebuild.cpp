// The rebuild behind every redraw of the list: the institution of each record brought up to
// date with the name history, the duplicate report "Error.txt", the progress bar; and the
// texts of the list's cells.
#undef QT_NO_CAST_FROM_ASCII

#include "list/RecordCells.h"
#include "records/RegisterRebuild.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// Code 5 is one institution: id 5 from 01.09.1995, renamed to id 6 on 01.07.2003.
Classifiers tinyClassifiers()
{
    Classifiers c;
    // Records store levels and types as zero-based positions in these lists, not as the numbers
    // given here: a stored "1" means the second entry, so type 1 is the duplicate diploma.
    c.levels = {{1, "высшее/специалист"}, {2, "высшее/бакалавр"}};
    c.docTypes = {{1, "Диплом"}, {2, "Дубликат диплома"}, {3, "Диплом с отличием"}};
    // Each entry holds id, code, first day of validity and name. Records store the id; the shared
    // code 5 is what links the two names of one institution.
    c.schools = {
        {1, 1, parseDateText(QStringView(u"01.09.1991")), "Университет"},
        {5, 5, parseDateText(QStringView(u"01.09.1995")), "Политехнический институт"},
        {6, 5, parseDateText(QStringView(u"01.07.2003")), "Политехнический университет"},
    };
    // Comes after the lists are filled, so that the indexes cover all the entries.
    c.rebuildIndexes();
    return c;
}

// A record with the fields that the rebuild looks at; the others hold fixed texts.
QByteArray record(const QString& type, const QString& start, const QString& stop,
                  const QString& create, const QString& school, const QString& ser = "АБ",
                  const QString& num = "1234567")
{
    // The arguments fill the type, the two years, the date of issue, the school, the series and
    // the number. The personal number is stored as "-", which the cells show as a text of its own.
    return recordLine({"17", "0", type, "Иванов", "Иван", "Иванович", start, stop, create, ser, num,
                       "-", "Физика", "-", "Физик", school});
}

QByteArray docKey(const QString& type, const QString& ser, const QString& num,
                  const QString& school)
{
    // The years and the date lie after the renaming of 2003, so the rebuild leaves school 6 as it
    // is, and school 1 has no other name. The report tests can thus compare keys without an
    // institution changing under them.
    return record(type, "1999", "2004", "01.07.2004", school, ser, num);
}

} // namespace

// The classifiers are constant and shared by all tests; whatever a rebuild changes lives in a Run
// that each test makes for itself.
class RegisterRebuildTest : public QObject
{
    Q_OBJECT

    const Classifiers m_classifiers = tinyClassifiers();

    // Holds the inputs and the results of one rebuild. The report goes into a temporary folder
    // that is removed together with the Run, so no test finds the "Error.txt" of another.
    struct Run
    {
        RegisterState state;
        ScriptedOperator op;
        RecordingProgress progress;
        QTemporaryDir reportDir;
        RedrawOutcome outcome;
        QString reportPath() const { return reportDir.filePath("Error.txt"); }
    };
    void rebuild(Run& run) const
    {
        run.outcome =
            rebuildRegister(run.state, m_classifiers, run.progress, run.op, run.reportDir.path());
    }

private Q_SLOTS:
    // The period of id 5 runs from 1995 to 2003 and that of id 6 starts in 2003. The completion
    // year is held against the period of the stored id; the date of issue then picks the name.
    // Rows that lack a usable year or date, or that name a duplicate, keep the stored id.
    void institutionUpdate_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("school"); // School afterwards
        QTest::newRow("completed before the name: the earlier name")
            << record("0", "1997", "2002", "30.06.2002", "6") << "5";
        QTest::newRow("completed within the period: left alone")
            << record("0", "1997", "2004", "30.06.2004", "6") << "6";
        QTest::newRow("completed after the period: the later name")
            << record("0", "1997", "2004", "01.07.2004", "5") << "6";
        // Id 5 ends in 2003 and the completion year is 2003, so the record stays with it, although
        // the new name is valid from the very date of issue.
        QTest::newRow("the last year of the period counts as within")
            << record("0", "1997", "2003", "01.07.2003", "5") << "5";
        // Type 1 is the duplicate diploma. But for the type, the record is that of the first row,
        // which does change to 5.
        QTest::newRow("a duplicate document is never changed")
            << record("1", "1997", "2002", "30.06.2002", "6") << "6";
        QTest::newRow("a type that is no position is no duplicate")
            << record("x", "1997", "2002", "30.06.2002", "6") << "5";
        // The date of issue equals the first day of id 5. A name must be valid before that date,
        // not on it, so none is found and 6 stays.
        QTest::newRow("no name valid before the date of issue keeps the institution")
            << record("0", "1997", "2002", "01.09.1995", "6") << "6";
        QTest::newRow("a date of issue that is no date keeps the institution")
            << record("0", "1997", "2002", "весна 2002", "6") << "6";
        QTest::newRow("no date of issue keeps the institution")
            << record("0", "1997", "2002", "", "6") << "6";
        QTest::newRow("an unknown institution is kept")
            << record("0", "1997", "2002", "30.06.2002", "99") << "99";
        QTest::newRow("an entry year before 1991 does not qualify")
            << record("0", "1990", "2002", "30.06.2002", "6") << "6";
        QTest::newRow("a year that is no number does not qualify")
            << record("0", "-", "2002", "30.06.2002", "6") << "6";
    }
    void institutionUpdate()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, school);
        Run run;
        run.state.records = {line};
        rebuild(run);
        // The expected record is the input with one field replaced, so comparing whole lines also
        // shows that no other field was touched.
        RecordFields expected = splitRecord(line);
        expected[School] = school.toLatin1();
        QCOMPARE(run.state.records.first(), joinRecord(expected));
        // Bringing the institution up to date is no change by the operator and must not ask for a
        // save.
        QVERIFY(!run.state.modified);
        // The comparison gives 0 or 1, which is the number of updated records in a register of one
        // line.
        QCOMPARE(run.outcome.schoolsUpdated,
                 qsizetype(expected[School] != splitRecord(line)[School]));
    }

    // Text behind a sixteenth separator stays in the last field; such a line is left as it is.
    void lineWithExtraFieldsIsKept()
    {
        Run run;
        const QByteArray line = record("0", "1997", "2002", "30.06.2002", "6") + "\x0Fextra";
        run.state.records = {line};
        rebuild(run);
        QCOMPARE(run.state.records.first(), line);
    }

    // Each document after the first of its group gives one line, so n equal ones give n - 1. The
    // key takes in type, series, number and institution, and the rows change one part at a time.
    void duplicateReport_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("report"); // lines after the heading; empty: no report
        const QByteArray a = docKey("0", "АБ", "1234567", "6");
        QTest::newRow("two equal documents give one line")
            << QList<QByteArray>{a, docKey("0", "ВГ", "1", "6"), a}
            << QStringList{"Диплом, серия: АБ, номер: 1234567"};
        QTest::newRow("three equal documents give two lines")
            << QList<QByteArray>{a, a, a}
            << QStringList{"Диплом, серия: АБ, номер: 1234567",
                           "Диплом, серия: АБ, номер: 1234567"};
        QTest::newRow("the same series and number at two institutions")
            << QList<QByteArray>{docKey("0", "АБ", "1", "6"), docKey("0", "АБ", "1", "1")}
            << QStringList{};
        // Joined without a separator, both type and series would read 12А; the same happens with
        // А123 in the next row.
        QTest::newRow("type and series do not run into each other")
            << QList<QByteArray>{docKey("1", "2А", "1", "6"), docKey("12", "А", "1", "6")}
            << QStringList{};
        QTest::newRow("series and number do not run into each other")
            << QList<QByteArray>{docKey("0", "А1", "23", "6"), docKey("0", "А", "123", "6")}
            << QStringList{};
        QTest::newRow("letter case counts")
            << QList<QByteArray>{docKey("0", "аб", "1", "6"), docKey("0", "АБ", "1", "6")}
            << QStringList{};
        // An order that ignores case may leave the АБ document between the two аб ones. They must
        // still be found as equal, so comparing only neighbours by their exact text would not be
        // enough.
        QTest::newRow("equal keys are found among keys equal but for letter case")
            << QList<QByteArray>{docKey("0", "аб", "1", "6"), docKey("0", "АБ", "1", "6"),
                                 docKey("0", "аб", "1", "6")}
            << QStringList{"Диплом, серия: аб, номер: 1"};
        // The order ignores case: а comes before Б, although the byte of the small а is the higher
        // one in cp1251. The type goes first, so type 2 is last even though its series is А.
        QTest::newRow("groups in the order of their keys")
            << QList<QByteArray>{docKey("2", "А", "1", "6"), docKey("0", "Б", "1", "6"),
                                 docKey("0", "Б", "1", "6"), docKey("0", "а", "2", "6"),
                                 docKey("2", "А", "1", "6"), docKey("0", "а", "2", "6")}
            << QStringList{"Диплом, серия: а, номер: 2", "Диплом, серия: Б, номер: 1",
                           "Диплом с отличием, серия: А, номер: 1"};
        QTest::newRow("a type that is no position is named by its text")
            << QList<QByteArray>{docKey("7", "А", "1", "6"), docKey("7", "А", "1", "6")}
            << QStringList{"7, серия: А, номер: 1"};
        // The first record was completed in 2002 and moves from 6 to 5, where the second already
        // is. Compared before the update, the two keys would differ and nothing would be reported.
        QTest::newRow("institutions updated before the keys are compared")
            << QList<QByteArray>{record("0", "1997", "2002", "30.06.2002", "6", "А", "1"),
                                 record("0", "1997", "2002", "30.06.2002", "5", "А", "1")}
            << QStringList{"Диплом, серия: А, номер: 1"};
    }
    void duplicateReport()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, report);
        Run run;
        // An older report lies in place beforehand: it has to be overwritten when there are
        // duplicates and removed when there are none.
        writeBytes(run.reportPath(), "from an earlier redraw");
        run.state.records = lines;
        rebuild(run);
        QCOMPARE(run.op.messages, QStringList());
        QCOMPARE(run.outcome.duplicateLines, report.size());
        if (report.isEmpty()) {
            QVERIFY(!QFile::exists(run.reportPath()));
            QCOMPARE(run.op.openedDocuments, QStringList());
            return;
        }
        QByteArray expected = cp1251::encode(duplicateReportHeading()) + "\r\n";
        for (const QString& l : report)
            expected += cp1251::encode(l) + "\r\n";
        // Compared as text first, so that a failure prints readable lines; the byte comparison
        // after it settles the encoding and the line ends.
        QCOMPARE(cp1251::decode(readBytes(run.reportPath())), cp1251::decode(expected));
        QCOMPARE(readBytes(run.reportPath()), expected);
        QCOMPARE(run.op.openedDocuments, QStringList{run.reportPath()});
    }

    void unwritableReportIsNamedInAMessage()
    {
        Run run;
        // This folder is never created, so the report cannot be opened for writing.
        // rebuildRegister() is called directly below because rebuild() passes the existing folder.
        const QString folder = run.reportDir.filePath("gone");
        run.state.records = {docKey("0", "А", "1", "6"), docKey("0", "А", "1", "6")};
        const QList<QByteArray> before = run.state.records;
        rebuildRegister(run.state, m_classifiers, run.progress, run.op, folder);
        QCOMPARE(run.op.messages.size(), 1);
        QVERIFY2(run.op.messages.first().contains(QDir(folder).filePath("Error.txt")),
                 qPrintable(run.op.messages.first()));
        QCOMPARE(run.op.openedDocuments, QStringList());
        // A report that could not be written costs the operator a message, but the records stay as
        // they were.
        QCOMPARE(run.state.records, before);
    }

    // With no records the rebuild touches neither the report nor the progress bar. This differs
    // from a register without duplicates, where an old report is deleted.
    void emptyRegisterLeavesTheReportAlone()
    {
        Run run;
        writeBytes(run.reportPath(), "old");
        rebuild(run);
        QCOMPARE(readBytes(run.reportPath()), "old");
        QCOMPARE(run.op.openedDocuments, QStringList());
        QCOMPARE(run.progress.positions, QList<int>());
    }

    void progressMovesAfterEachRecord()
    {
        Run run;
        run.state.records = {docKey("0", "А", "1", "6"), docKey("0", "А", "2", "6"),
                                docKey("0", "А", "3", "6")};
        rebuild(run);
        // One position per record, set after it is done. The values equal 28 * i / 3 in whole
        // numbers: 9, 18 and 28.
        QCOMPARE(run.progress.positions, (QList<int>{9, 18, 28}));
    }

    // A level or type that is no valid position falls back to the stored text, whereas an
    // institution that is not found gets a fixed text. A personal number counts as unset when it
    // is "-", empty or exactly one blank; two blanks are shown as stored.
    void cells_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("personal number -") << int(PersonalNumber) << "-"
                                           << "Не установлен";
        QTest::newRow("personal number empty") << int(PersonalNumber) << ""
                                               << "Не установлен";
        QTest::newRow("personal number blank") << int(PersonalNumber) << " "
                                               << "Не установлен";
        QTest::newRow("personal number two blanks") << int(PersonalNumber) << "  "
                                                    << "  ";
        QTest::newRow("personal number given") << int(PersonalNumber) << "4509 123456"
                                               << "4509 123456";
        QTest::newRow("level") << int(Level) << "1"
                               << "высшее/бакалавр";
        // There are two levels, at positions 0 and 1, so 2 is already beyond the list.
        QTest::newRow("level beyond the classifier") << int(Level) << "2"
                                                     << "2";
        QTest::newRow("level not found") << int(Level) << "-1"
                                         << "-1";
        QTest::newRow("level no number") << int(Level) << "высшее"
                                         << "высшее";
        QTest::newRow("type") << int(DocType) << "2"
                              << "Диплом с отличием";
        QTest::newRow("type beyond the classifier") << int(DocType) << "12"
                                                    << "12";
        // The text is read as a number, so "01" is position 1.
        QTest::newRow("type with leading zero") << int(DocType) << "01"
                                                << "Дубликат диплома";
        QTest::newRow("institution") << int(School) << "6"
                                     << "Политехнический университет";
        QTest::newRow("institution unknown") << int(School) << "99"
                                             << "Нет в классификаторе.";
        QTest::newRow("institution empty") << int(School) << ""
                                           << "Нет в классификаторе.";
        QTest::newRow("series as stored") << int(DocSeries) << " АБ "
                                          << " АБ ";
        QTest::newRow("date as stored") << int(IssueDate) << "30.06.2002"
                                        << "30.06.2002";
    }
    void cells()
    {
        QFETCH(int, column);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QStringList fields{"17",     "0",    "0",          "Иванов", "Иван",    "Иванович",
                           "1997",   "2002", "30.06.2002", "АБ",     "1234567", "-",
                           "Физика", "-",    "Физик",      "6"};
        // Only the column under test is replaced; the rest stays a complete record, so texts() can
        // build all its cells.
        fields[column] = stored;
        const QByteArray line = recordLine(fields);
        const RecordCells cells(m_classifiers);
        // text(), bytes() and texts() must give the same cell: as a string, as cp1251 and as one
        // entry of the whole row.
        QCOMPARE(cells.text(line, column), shown);
        QCOMPARE(cells.bytes(line, column), cp1251::encode(shown));
        const QStringList all = cells.texts(line);
        QCOMPARE(all.size(), 16);
        QCOMPARE(all.at(column), shown);
    }

    // The shown text of an unset personal number is no change of the record.
    void redrawKeepsTheStoredPersonalNumber()
    {
        Run run;
        const QByteArray line = docKey("0", "А", "1", "6");
        run.state.records = {line};
        rebuild(run);
        // The cell shows "Не установлен" for this record; written back, that text would turn into
        // data.
        QCOMPARE(splitRecord(run.state.records.first())[PersonalNumber], "-");
    }

    void cellSearchFoldsCase()
    {
        const RecordCells cells(m_classifiers);
        const QByteArray line = docKey("0", "А", "1", "6");
        // The search looks at the shown text: the field stores 6, yet the name of the institution
        // is found.
        QVERIFY(cells.contains(line, School, cp1251::encode(u"университет")));
        // The cell begins with a capital Н, so this match needs the folding of case.
        QVERIFY(cells.contains(line, PersonalNumber, cp1251::encode(u"не уст")));
        // The stored "-" is not what the cell shows, so it is not found.
        QVERIFY(!cells.contains(line, PersonalNumber, "-"));
        // An empty search text matches nothing, although an ordinary substring test would find it
        // everywhere.
        QVERIFY(!cells.contains(line, Surname, ""));
    }
};

QTEST_GUILESS_MAIN(RegisterRebuildTest)
#include "tst_register_rebuild.moc"
