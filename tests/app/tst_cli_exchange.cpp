// veritan-cli export and stats, run as a separate process on a temporary application folder.
#include "io/Cp1251.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// An overload that takes the application folder object. The call inside must be fully qualified:
// within this namespace the plain name finds this function and hides the helper of the same name,
// whose first argument is a path.
CliRun runCli(const TempApp& app, const QString& workDir, const QStringList& args)
{
    return veritan::test::runCli(app.filesDir(), workDir, args);
}

// Two documents of the sample classifiers' first level, type and institution.
void writeRegister(const QString& path)
{
    // The ampersand in the first surname is there for the export, which has to escape it. Both
    // records share level, type and institution, so the statistics must arrive at two records but
    // one type and one institution; the series and numbers differ, so they are not duplicates.
    writeBytes(
        path, cp1251::encode(u"<Список выданных документов>") + "\r\n" +
                  recordLine({u"1"_qs, u"0"_qs, u"0"_qs, u"Иванов & Ко"_qs, u"Сергей"_qs,
                              u"Петрович"_qs, u"1996"_qs, u"2001"_qs, u"28.06.2001"_qs, u"ВСА"_qs,
                              u"457812"_qs, u"-"_qs, u"Право"_qs, u""_qs, u"Юрист"_qs, u"1"_qs}) +
                  "\r\n" +
                  recordLine({u"2"_qs, u"0"_qs, u"0"_qs, u"Петрова"_qs, u"Анна"_qs,
                              u"Викторовна"_qs, u"1996"_qs, u"2001"_qs, u"28.06.2001"_qs, u"ВСБ"_qs,
                              u"102345"_qs, u"-"_qs, u"Право"_qs, u""_qs, u"Юрист"_qs, u"1"_qs}) +
                  "\r\n");
}

} // namespace

// Unlike a class with shared folders, each test here creates its own. That is what lets a test
// demand that a folder is empty or holds a single file.
class CliExchangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The register and the working folder are kept apart to show where the export lands: beside
    // the register, as "Export_" plus its base name, with nothing left in the folder the program
    // was started from.
    void exportWritesBesideTheRegisterAndReadsBack()
    {
        TempApp app;
        QTemporaryDir registerDir, workDir;
        const QString reg = registerDir.filePath(u"uni.diplom"_qs);
        writeRegister(reg);

        const CliRun run = runCli(app, workDir.path(), {u"export"_qs, reg});

        const QString exported = registerDir.filePath(u"Export_uni.xml"_qs);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, exported + u"\n"_qs);
        QCOMPARE(run.err, u"Сформирован файл \""_qs + exported + u"\"\n"_qs);
        QVERIFY(QDir(workDir.path()).isEmpty());
        // Raw bytes are compared, so the line proves three things at once: the text is stored in
        // the one-byte Cyrillic encoding, "&" has become "&amp;", and the line ends in CR LF.
        QVERIFY(
            readBytes(exported).contains("   <F>\xC8\xE2\xE0\xED\xEE\xE2 &amp; \xCA\xEE</F>\r\n"));

        // The exported file is given to open as if it were a register; the count of 2 shows that
        // no record was lost on the way.
        const CliRun back = runCli(app, workDir.path(), {u"open"_qs, exported});
        QCOMPARE(back.exitCode, 0);
        QCOMPARE(back.out, u"Записей: 2\n"_qs);
    }

    void exportFailures_data()
    {
        QTest::addColumn<bool>("registerExists");
        QTest::addColumn<QString>("fault");
        QTest::newRow("no such register") << false << u"файл не найден"_qs;
        QTest::newRow("export cannot be written")
            << true << u"Ошибка!! Экспорт не выполнен\nНе удалось записать файл"_qs;
    }
    // Both rows end with status 1 and differ in the message. The blocking folder is made in both,
    // so the first row also shows that a missing register is reported ahead of an unwritable
    // target.
    void exportFailures()
    {
        QFETCH(bool, registerExists);
        QFETCH(QString, fault);
        TempApp app;
        QTemporaryDir registerDir, workDir;
        const QString reg = registerDir.filePath(u"uni.diplom"_qs);
        if (registerExists)
            writeRegister(reg);
        // A folder where the export would go: it cannot be replaced by a file.
        QVERIFY(QDir(registerDir.path()).mkdir(u"Export_uni.xml"_qs));

        const CliRun run = runCli(app, workDir.path(), {u"export"_qs, reg});

        QCOMPARE(run.exitCode, 1);
        // Standard output would carry the name of the finished file, so a script must find nothing
        // there when no file was made.
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(fault), qPrintable(run.err));
    }

    // The report goes the other way from the export: into the working folder, named after the
    // register's file, while the register's own folder must keep nothing but the register.
    void statsWritesTheReportInTheWorkingFolder()
    {
        TempApp app;
        QTemporaryDir registerDir, workDir;
        const QString reg = registerDir.filePath(u"vuz.diplom"_qs);
        writeRegister(reg);

        const CliRun run = runCli(app, workDir.path(), {u"stats"_qs, reg});

        const QString report =
            QDir(workDir.path()).filePath(u"Сводная информация по vuz.diplom.txt"_qs);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, report + u'\n');
        const QString text = cp1251::decode(readBytes(report));
        // The report is decoded first, so the comparison can use plain text. It quotes the
        // register's path just as it was passed on the command line, and the two records sharing
        // one type give the totals 2 and 1.
        QVERIFY2(text.contains(u"\r\nКоличественные характеристики файла \""_qs + reg +
                               u"\"\r\n\r\nВсего записей: 2\r\nВсего типов документов: 1\r\n"_qs),
                 qPrintable(text));
        QVERIFY(text.contains(
            u"\r\n  #1 \"Диплом о высшем образовании\" всего учебных заведений: 1\r\n"_qs));
        QCOMPARE(QDir(registerDir.path()).entryList(QDir::Files), QStringList{u"vuz.diplom"_qs});
    }
};

// The tests only start processes and read files, so no graphical application object is needed.
QTEST_GUILESS_MAIN(CliExchangeTest)
#include "tst_cli_exchange.moc"
