// veritan-cli run as a program: its output, exit status and files.
#undef QT_NO_CAST_FROM_ASCII

#include "io/Cp1251.h"
#include "register/RegisterFile.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// The number serves twice, as "R" plus number in the first field and as the document number
// further on. Records with different numbers are therefore different documents, and repeating a
// number, as the duplicate test does with 7, repeats series and number together. Level, type and
// series are fixed; the last field is the institution's code.
QByteArray sampleRecord(const QString& num, const QString& school = "6",
                        const QString& stop = "2004", const QString& create = "30.06.2004")
{
    return recordLine({"R" + num, "1", "10", "Петрова", "Анна", "Сергеевна", "1999", stop, create,
                       "ВСГ", num, "-", "Физика", "", "Физик", school});
}

} // namespace

// One application folder and one working folder serve the whole class, so files left by a test are
// still there for the next. Each test writes its own register before it runs the program, which
// keeps the tests independent of their order.
class CliTest : public QObject
{
    Q_OBJECT

    TempApp m_app;
    QTemporaryDir m_work; // the current folder of every run

    // An empty folder name stands for the sample classifiers; a test that needs other settings
    // passes its own folder. File names in the arguments are relative, so they resolve against the
    // working folder.
    CliRun run(const QStringList& args, const QString& filesDir = {})
    {
        return runCli(filesDir.isEmpty() ? m_app.filesDir() : filesDir, m_work.path(), args);
    }
    QString workPath(const QString& name) const { return m_work.filePath(name); }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Without it the report
    // written by the duplicate test could survive into a test that requires its absence.
    void init() { QFile::remove(workPath("Error.txt")); }

    void openCountsRecords()
    {
        // The heading and the blank line between the records must not be counted, and the last
        // line ends in a bare line feed instead of CR LF. Two records remain.
        writeBytes(workPath("uni.diplom"), cp1251::encode(registerHeading()) + "\r\n" +
                                               sampleRecord("1") + "\r\n\r\n" + sampleRecord("2") +
                                               "\n");
        const CliRun r = run({"open", "uni.diplom"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, "Записей: 2\n");
        QCOMPARE(r.err, "");
        QVERIFY(!QFile::exists(workPath("Error.txt")));
    }

    void openRows()
    {
        // The second record completed before the institution's present name: the list shows
        // the earlier one.
        writeBytes(workPath("rows.diplom"), sampleRecord("2") + "\r\n" +
                                                sampleRecord("1", "6", "2002", "30.06.2002") +
                                                "\r\n" + sampleRecord("3", "99") + "\r\n");
        // The rows come in the order of the file, R2, R1, R3, not sorted by number. Codes are
        // replaced by classifier texts: institution 6 reads as the university for completion in
        // 2004 and as the institute for 2002, while the unknown code 99 gets a text of its own and
        // does not fail the command.
        const CliRun r = run({"open", "--rows", "rows.diplom"});
        QCOMPARE(r.exitCode, 0);
        const QString common = "высшее/бакалавр\tДиплом магистра\tПетрова\tАнна\tСергеевна\t1999\t";
        const QStringList expected{"Записей: 3",
                                   "R2\t" + common +
                                       "2004\t30.06.2004\tВСГ\t2\tНе установлен\tФизика\t\tФизик\t"
                                       "Приозёрный политехнический университет",
                                   "R1\t" + common +
                                       "2002\t30.06.2002\tВСГ\t1\tНе установлен\tФизика\t\tФизик\t"
                                       "Приозёрный политехнический институт",
                                   "R3\t" + common +
                                       "2004\t30.06.2004\tВСГ\t3\tНе установлен\tФизика\t\tФизик\t"
                                       "Нет в классификаторе.",
                                   ""};
        QCOMPARE(r.out.split(u'\n'), expected);
        // Part 0 is the count and the last part is the empty text after the final line feed, so
        // mid(1, 3) takes exactly the records. Fifteen tabs make sixteen columns; an empty
        // specialisation still keeps its place between two tabs.
        for (const QString& row : r.out.split(u'\n').mid(1, 3))
            QCOMPARE(row.count(u'\t'), 15);
        // Only the list shows the new institution; the file is not touched.
        QCOMPARE(readBytes(workPath("rows.diplom"))
                     .count("\x0F"
                            "6\r\n"),
                 2);
    }

    // The register is written without a heading on purpose: the save must add it, leave the
    // record's bytes as they were, and keep the previous content beside the file under ".temp".
    void save()
    {
        const QByteArray old = sampleRecord("1") + "\r\n";
        writeBytes(workPath("save.diplom"), old);
        // init() does not remove this file, so it is cleared here; the copy compared at the end
        // can then come only from this run.
        QFile::remove(workPath("save.diplom.temp"));
        const CliRun r = run({"save", "save.diplom"});
        QCOMPARE(r.exitCode, 0);
        // The saved file's name for a script; the window's message on standard error only.
        QCOMPARE(r.out, workPath("save.diplom") + "\n");
        QCOMPARE(r.err, "Файл \"" + workPath("save.diplom") + "\" сохранен\n");
        QCOMPARE(readBytes(workPath("save.diplom")),
                 cp1251::encode(registerHeading()) + "\r\n" + old);
        QCOMPARE(readBytes(workPath("save.diplom.temp")), old);
    }

    // Duplicates are reported, not refused or dropped: both records are counted and the exit
    // status stays 0. The report names the repeated document once, not once per record, and
    // standard output stays free of the notice.
    void duplicateReportInTheCurrentFolder()
    {
        writeBytes(workPath("dup.diplom"), sampleRecord("7") + "\r\n" + sampleRecord("7") + "\r\n");
        const CliRun r = run({"open", "dup.diplom"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, "Записей: 2\n");
        QCOMPARE(r.err, "Отчет о дубликатах: " + workPath("Error.txt") + "\n");
        QCOMPARE(readBytes(workPath("Error.txt")),
                 cp1251::encode(u"Обнаружены записи о документах с одинаковой серией и номером."
                                u"\r\nДиплом магистра, серия: ВСГ, номер: 7\r\n"));
    }

    // Status 1 means a well-formed command that could not be carried out, 2 a wrong command line.
    // The files a.diplom and b.diplom do not exist either, so getting 2 for them shows that the
    // arguments are judged before any file is opened.
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err"); // a part of standard error
        QTest::newRow("missing file")
            << QStringList{"open", "absent.diplom"} << 1 << "absent.diplom";
        QTest::newRow("save of a missing file")
            << QStringList{"save", "absent.diplom"} << 1 << "absent.diplom";
        QTest::newRow("no command") << QStringList{} << 2 << "usage: veritan-cli";
        QTest::newRow("unknown command")
            << QStringList{"print", "x.diplom"} << 2 << "usage: veritan-cli";
        QTest::newRow("open without a file") << QStringList{"open"} << 2 << "usage: veritan-cli";
        QTest::newRow("open with two files")
            << QStringList{"open", "a.diplom", "b.diplom"} << 2 << "usage: veritan-cli";
        // The option belongs to open; save must refuse it instead of ignoring it.
        QTest::newRow("save with rows")
            << QStringList{"save", "--rows", "a.diplom"} << 2 << "usage: veritan-cli";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const CliRun r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        // A script reading standard output must get nothing from a failed run, whichever status it
        // ends with.
        QCOMPARE(r.out, "");
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    }

    // Help that was asked for is a result: it goes to standard output with status 0. The same
    // usage text after a wrong command goes to standard error with status 2, as the failures table
    // requires.
    void helpTellsTheChannels()
    {
        const CliRun r = run({"--help"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, "");
        QVERIFY(r.out.startsWith("usage: veritan-cli"));
        QVERIFY(r.out.contains("Standard output carries only what a command produces"));
        QVERIFY(r.out.contains("Standard error carries every message"));
    }

    // The register itself is good, so the failure can come only from the empty settings folder
    // passed as the second argument. The message is compared whole, because it must name the
    // absent file.
    void missingClassifiers()
    {
        QTemporaryDir empty;
        writeBytes(workPath("uni.diplom"), sampleRecord("1") + "\r\n");
        const CliRun r = run({"open", "uni.diplom"}, empty.path());
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, "");
        QCOMPARE(r.err, "Файл настроек \"levels.xml\" не найден в каталоге \"Files\"\n"
                        "Загрузить файл можно с сайта Сантор\n");
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included below it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
