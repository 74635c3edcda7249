// Both programs' command lines as a Unix user meets them: "--version" and "--help" answer on
// standard output without a display, a wrong use is named in one line before the short usage,
// and the window program without a display says so instead of aborting.
#undef QT_NO_CAST_FROM_ASCII

#include "support/CliRunner.h"
#include "support/Fixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan::test;

namespace {

// Starts the two built programs as child processes and compares exit code, standard output and
// standard error with fixed texts. runProgram() strips the display settings from the environment
// and returns a ProgramRun; runCli() serves the tests that need a reference folder and a work
// folder. Exit code 0 goes with an answer, 1 with a missing display and 2 with wrong usage, so the
// code tells which check stopped the program. The tests share no state beyond the two program
// paths.
struct ProgramRun
{
    int exitCode = -1; // -1 when the process did not end normally
    QString out;
    QString err;
};

// Runs a program with no display of any kind in its environment, unless platform names Qt's.
ProgramRun runProgram(const QString& program, const QStringList& args, const QString& platform = {},
                      const QString& workDir = {})
{
    // A copy of the test's own environment, so the locale and library paths stay as they are and
    // just the display variables are taken out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    // This must follow the loop above, which would otherwise remove the platform again.
    if (!platform.isEmpty())
        env.insert("QT_QPA_PLATFORM", platform);
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, args);
    // The limit is two minutes. A QVERIFY can't stand here because it returns without a value, so
    // a hung program ends the whole test run with qFatal.
    if (!process.waitForFinished(120000))
        qFatal("%s did not finish", qPrintable(program));
    ProgramRun run;
    // A crash or abort becomes -1, which no expected code equals. That is how a window program
    // that aborts is told from one that exits with 1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The paths are compiled in by the build, so the tests run the programs just built and not ones
// found through PATH.
const QString App = QStringLiteral(VERITAN_APP);
const QString Cli = QStringLiteral(VERITAN_CLI);

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersWithoutDisplay_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out"); // the start of standard output
        QTest::newRow("veritan --version")
            << App << QStringList{"--version"} << "veritan " VERITAN_VERSION;
        QTest::newRow("veritan --help")
            << App << QStringList{"--help"} << "usage: veritan [FILE]\n";
        QTest::newRow("veritan -h") << App << QStringList{"-h"} << "usage: veritan [FILE]\n";
        // x.diplom does not exist; --help has to win even after a file name, before anything is
        // opened.
        QTest::newRow("veritan FILE --help")
            << App << QStringList{"x.diplom", "--help"} << "usage: veritan [FILE]\n";
        QTest::newRow("veritan-cli --version")
            << Cli << QStringList{"--version"} << "veritan-cli " VERITAN_VERSION;
        QTest::newRow("veritan-cli --help") << Cli << QStringList{"--help"} << "usage: veritan-cli";
        QTest::newRow("veritan-cli COMMAND --help")
            << Cli << QStringList{"merge", "--help"} << "usage: veritan-cli";
    }
    void answersWithoutDisplay()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const ProgramRun r = runProgram(program, args);
        // Checked first, so a complaint about the display shows up as text in the failure and not
        // as a bare exit code.
        QCOMPARE(r.err, "");
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(out), qPrintable(r.out));
        QVERIFY(r.out.endsWith(u'\n'));
        // Help is compared by its start, but the version must be the whole output: one line and
        // nothing after it.
        if (args.contains("--version"))
            QCOMPARE(r.out, out + "\n");
    }

    void windowWithoutDisplay()
    {
        // No platform is passed, so Qt has nothing to draw on. An empty output and exactly one
        // line of error are expected.
        const ProgramRun r = runProgram(App, {"x.diplom"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, "");
        QCOMPARE(r.err.count(u'\n'), 1);
        QVERIFY2(r.err.startsWith("veritan: нет дисплея"), qPrintable(r.err));
    }

    void windowWrongUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown option")
            << QStringList{"--rows"} << "veritan: неизвестный параметр \"--rows\"";
        QTest::newRow("two files")
            << QStringList{"a.diplom", "b.diplom"} << "veritan: лишний аргумент \"b.diplom\"";
    }
    void windowWrongUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        // The offscreen platform gives the program a display of sorts. Without one, the run could
        // end with 1 for the missing display instead of 2 for the arguments.
        const ProgramRun r = runProgram(App, args, "offscreen");
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, "");
        QVERIFY2(r.err.contains(error + "\n"), qPrintable(r.err));
    }

    // Reported before any reference file is read: the folder named by --files is empty.
    void cliWrongUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("no command") << QStringList{} << "не указана команда";
        QTest::newRow("unknown command")
            << QStringList{"foo", "x.diplom"} << "неизвестная команда \"foo\"";
        QTest::newRow("unknown global option")
            << QStringList{"--fast", "open", "x.diplom"} << "неизвестный параметр \"--fast\"";
        QTest::newRow("open without a file")
            << QStringList{"open"} << "не хватает аргумента FILE команды open";
        QTest::newRow("open with two files") << QStringList{"open", "a.diplom", "b.diplom"}
                                             << "лишний аргумент \"b.diplom\" команды open";
        // --rows is an option of open, so it is unknown to save: options are checked per command.
        QTest::newRow("option of another command")
            << QStringList{"save", "--rows", "a.diplom"}
            << "неизвестный параметр \"--rows\" команды save";
        QTest::newRow("flag with a value") << QStringList{"open", "--rows=yes", "a.diplom"}
                                           << "параметр --rows не принимает значения";
        QTest::newRow("merge without sources")
            << QStringList{"merge", "result"} << "не хватает аргумента SOURCE команды merge";
        QTest::newRow("merge without anything")
            << QStringList{"merge"} << "не хватает аргумента RESULT команды merge";
        // The option stands last, so there is no further argument to take as its value.
        QTest::newRow("school without a value") << QStringList{"import", "a.tarvik", "--school"}
                                                << "не хватает значения параметра --school";
        // The next argument is taken as the value, and it has no equals sign to part the name from
        // the id.
        QTest::newRow("school without an id")
            << QStringList{"import", "--school", "Институт", "a.tarvik"}
            << "неверное значение \"Институт\" параметра --school: ожидается НАЗВАНИЕ=КОД";
        // The first equals sign ends the option's name and the rest is its value, which splits
        // into a name and "семь". That is a word and not a number, so the id is refused.
        QTest::newRow("school with a word for an id")
            << QStringList{"merge", "--school=Институт=семь", "r", "a.diplom"}
            << "неверное значение \"Институт=семь\" параметра --school: ожидается НАЗВАНИЕ=КОД";
    }
    void cliWrongUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QTemporaryDir empty;
        QTemporaryDir work;
        // Both folders are empty. A program that read the reference files first would fail on
        // them, and not with the usage error expected here.
        const CliRun r = runCli(empty.path(), work.path(), args);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, "");
        const QStringList lines = r.err.split(u'\n');
        QCOMPARE(lines.first(), "veritan-cli: " + error);
        // value(1) gives an empty string when there is no second line, so a short message fails
        // the check instead of reading past the list.
        QVERIFY2(lines.value(1).startsWith("usage: veritan-cli"), qPrintable(r.err));
        // The short usage: the commands, not the whole description of the channels.
        QVERIFY(!r.err.contains("Standard output carries"));
        QVERIFY(r.err.contains("veritan-cli --help"));
    }

    void cliMissingFilesValue()
    {
        // runCli() takes a reference folder to pass on, so the bare option is tried through
        // runProgram().
        const ProgramRun r = runProgram(Cli, {"--files"});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err.section(u'\n', 0, 0), "veritan-cli: не хватает значения параметра --files");
    }

    // Options may follow the arguments, as with other Unix commands.
    void cliOptionsAfterArguments()
    {
        TempApp app;
        QTemporaryDir work;
        writeBytes(work.filePath("uni.diplom"),
                   recordLine({"R1", "1", "10", "Петрова", "Анна", "Сергеевна", "1999", "2004",
                               "30.06.2004", "ВСГ", "1", "-", "Физика", "", "Физик", "6"}) +
                       "\r\n");
        // The same command with --rows before and after the file. The outputs are compared with
        // each other, so the exact layout of the rows is not fixed here.
        const CliRun before = runCli(app.filesDir(), work.path(), {"open", "--rows", "uni.diplom"});
        const CliRun after = runCli(app.filesDir(), work.path(), {"open", "uni.diplom", "--rows"});
        QCOMPARE(before.exitCode, 0);
        QCOMPARE(after.exitCode, 0);
        QCOMPARE(after.out, before.out);
        // Two lines with --rows, against the single count line that the run below prints without
        // it.
        QCOMPARE(after.out.count(u'\n'), 2);
        // The joined form --files=DIR is tried as well. The register is named relative to the work
        // folder, so that folder is passed as the current one.
        const ProgramRun joined =
            runProgram(Cli, {"--files=" + app.filesDir(), "open", "uni.diplom"}, {}, work.path());
        QCOMPARE(joined.exitCode, 0);
        QCOMPARE(joined.out, "Записей: 1\n");
    }
};

// The window program runs in a process of its own, so this test needs no GUI application.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
