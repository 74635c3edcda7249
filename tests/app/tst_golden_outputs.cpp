// The files veritan-cli writes, compared byte for byte with the golden files kept in
// tests/data/golden/expected: the saved register and its duplicate report, the exchange file,
// the statistics report, the merge result, the report of a refused merge and an imported
// register, each made from the fixed inputs in tests/data/golden/input on the classifiers in
// tests/data/golden/Files. Every command runs on as many threads as there are cores and on one.
// tests/data/golden/README tells how the golden files are made again.
#include "io/Cp1251.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

namespace {

QString goldenPath(const QString& name)
{
    return testDataPath(u"golden/"_s + name);
}

// A line as the failure shows it: UTF-8, with CR and the other control characters written out.
QString shown(const QByteArray& line)
{
    QString out;
    for (const QChar c : cp1251::decode(line)) {
        if (c.unicode() < 0x20)
            out += u"\\x%1"_s.arg(int(c.unicode()), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

// Empty when the two are equal; else the first line (ended by LF) in which they differ.
QString firstDifference(const QByteArray& expected, const QByteArray& actual)
{
    if (expected == actual)
        return {};
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    qsizetype i = 0;
    while (i < want.size() && i < got.size() && want.at(i) == got.at(i))
        ++i;
    const auto line = [](const QList<QByteArray>& lines, qsizetype i) {
        return i < lines.size() ? u'"' + shown(lines.at(i)) + u'"' : u"(no such line)"_s;
    };
    return u"line %1 differs\n   golden: %2\n  written: %3"_s.arg(i + 1).arg(line(want, i),
                                                                             line(got, i));
}

// The output as it is kept: the folder the command ran in is written "<work>", and the date
// line of the statistics report is left out. Gives the number of date lines left out.
int normalise(QByteArray& bytes, const QString& workDir)
{
    bytes.replace(cp1251::encode(workDir), "<work>");
    const QByteArray date = cp1251::encode(u"Дата составления отчета: "_s);
    int dropped = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', at);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (QByteArrayView(bytes).sliced(at, next - at).startsWith(date)) {
            bytes.remove(at, next - at);
            ++dropped;
        } else {
            at = next;
        }
    }
    return dropped;
}

} // namespace

class GoldenOutputsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outputIsTheGoldenFile_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("written"); // the file of the run folder that is compared
        QTest::addColumn<QString>("golden");  // its golden file in expected/
        QTest::addColumn<QString>("threads"); // VERITAN_THREADS; empty: one per core

        // The names must stay those of remake.sh.
        struct Case
        {
            const char* tag;
            QStringList args;
            int exitCode;
            QString written;
            QString golden;
        };
        const QString answer = u"Приозерный политех=6"_s;
        const QList<Case> cases{
            {"saved register",
             {u"save"_s, u"register.diplom"_s},
             0,
             u"register.diplom"_s,
             u"save.diplom"_s},
            {"duplicates found by the save",
             {u"save"_s, u"register.diplom"_s},
             0,
             u"Error.txt"_s,
             u"save_Error.txt"_s},
            {"exchange file",
             {u"export"_s, u"register.diplom"_s},
             0,
             u"Export_register.xml"_s,
             u"export.xml"_s},
            {"statistics report",
             {u"stats"_s, u"register.diplom"_s},
             0,
             u"Сводная информация по register.diplom.txt"_s,
             u"stats.txt"_s},
            {"merge result",
             {u"merge"_s, u"--school"_s, answer, u"merged"_s, u"a.diplom"_s, u"b.diplom"_s,
              u"old.tarvik"_s, u"e.xml"_s},
             0,
             u"merged.diplom"_s,
             u"merge.diplom"_s},
            {"duplicates that refuse the merge",
             {u"merge"_s, u"refused"_s, u"a.diplom"_s, u"old.tarvik"_s, u"c.diplom"_s,
              u"d.tarvik"_s},
             1,
             u"Error.txt"_s,
             u"merge_Error.txt"_s},
            {"imported older file",
             {u"import"_s, u"--school"_s, answer, u"old.tarvik"_s},
             0,
             u"old.diplom"_s,
             u"import.diplom"_s},
        };
        for (const QString& threads : {QString(), u"1"_s}) {
            for (const Case& c : cases)
                QTest::addRow("%s, %s", c.tag,
                              threads.isEmpty() ? "one thread per core" : "one thread")
                    << c.args << c.exitCode << c.written << c.golden << threads;
        }
    }
    void outputIsTheGoldenFile()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, written);
        QFETCH(QString, golden);
        QFETCH(QString, threads);

        QTemporaryDir run;
        QVERIFY(run.isValid());
        // The program names files by the folder's path as the system gives it.
        const QString workDir = QDir(run.path()).canonicalPath();
        const QDir input(goldenPath(u"input"_s));
        for (const QString& name : input.entryList(QDir::Files))
            QVERIFY(QFile::copy(input.filePath(name), QDir(workDir).filePath(name)));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (threads.isEmpty())
            environment.remove(u"VERITAN_THREADS"_s);
        else
            environment.insert(u"VERITAN_THREADS"_s, threads);

        const CliRun r = runCli(goldenPath(u"Files"_s), workDir, args, environment);

        QVERIFY2(r.exitCode == exitCode,
                 qPrintable(u"exit %1, %2 expected: "_s.arg(r.exitCode).arg(exitCode) + r.err));
        const QString writtenPath = QDir(workDir).filePath(written);
        QVERIFY2(QFile::exists(writtenPath), qPrintable(written + u" not written: "_s + r.err));
        QByteArray bytes = readBytes(writtenPath);
        const int dateLines = normalise(bytes, workDir);
        QCOMPARE(dateLines, golden == u"stats.txt" ? 1 : 0);

        const QString goldenFile = goldenPath(u"expected/"_s + golden);
        QVERIFY2(QFile::exists(goldenFile), qPrintable(goldenFile + u" is missing"_s));
        const QString difference = firstDifference(readBytes(goldenFile), bytes);
        QVERIFY2(difference.isEmpty(),
                 qPrintable(u"%1 is not the golden file %2: %3\n(a change meant to be made: "
                            u"tests/data/golden/remake.sh, and the reason in the commit)"_s.arg(
                                written, goldenFile, difference)));
    }
};

QTEST_GUILESS_MAIN(GoldenOutputsTest)
#include "tst_golden_outputs.moc"
