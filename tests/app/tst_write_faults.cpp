// Writes that fail part way: save, export, statistics and merge run as veritan-cli under a file
// size limit that cuts each output at many points, and a save whose folder went away after the
// register was opened. A failed write must say which file it could not write, and must leave
// every file as it was: the earlier version of the output whole, no half-written file beside it.
#undef QT_NO_CAST_FROM_ASCII

#include "io/Cp1251.h"
#include "register/RegisterFile.h"
#include "support/CliProcess.h"
#include "support/Fixtures.h"
#include "support/RegisterSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

enum class Output { Save, Export, Stats, Merge };

QByteArray record(int n)
{
    const QString num = QString::number(100000 + n);
    return recordLine({"R" + num, "1", "10", "Петрова", "Анна", "Сергеевна", "1999", "2004",
                       "30.06.2004", "ВСГ", num, "-", "Физика", "", "Физик", "6"});
}

QList<QByteArray> records(int from, int count)
{
    QList<QByteArray> lines;
    for (int n = from; n < from + count; ++n)
        lines.append(record(n));
    return lines;
}

QByteArray joined(const QList<QByteArray>& lines, const QByteArray& end)
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + end;
    return out;
}

QByteArray savedRegister(const QList<QByteArray>& lines)
{
    return cp1251::encode(registerHeading()) + "\r\n" + joined(lines, "\r\n");
}

// Large enough that the save writes its 2 MiB buffer more than once.
const QList<QByteArray>& largeRegister()
{
    static const QList<QByteArray> lines = records(0, 30000);
    return lines;
}

const QString StatsName = QStringLiteral("Сводная информация по uni.diplom.txt");

// The files of one run: the register or merge sources, the earlier version of the output.
struct Scene
{
    QString target;   // the output's name in the folder
    QStringList args; // the command
    QMap<QString, QByteArray> files;
};

Scene scene(Output output, bool earlierTemp)
{
    Scene s;
    const QList<QByteArray> small = records(0, 400);
    switch (output) {
    case Output::Save:
        // Written by another program: no heading, bare line feeds. The save gives it both.
        s.target = "uni.diplom";
        s.args = QStringList{"save", "uni.diplom"};
        s.files.insert("uni.diplom", joined(largeRegister(), "\n"));
        if (earlierTemp)
            s.files.insert("uni.diplom.temp", savedRegister(records(0, 3)));
        break;
    case Output::Export:
        s.target = "Export_uni.xml";
        s.args = QStringList{"export", "uni.diplom"};
        s.files.insert("uni.diplom", savedRegister(small));
        s.files.insert("Export_uni.xml", "<?xml version=\"1.0\"?>\r\n<diploms>\r\n</diploms>\r\n");
        break;
    case Output::Stats:
        s.target = StatsName;
        s.args = QStringList{"stats", "uni.diplom"};
        s.files.insert("uni.diplom", savedRegister(small));
        s.files.insert(StatsName, cp1251::encode(u"Отчет прошлого месяца\r\n"));
        break;
    case Output::Merge:
        s.target = "all.diplom";
        s.args = QStringList{"merge", "all", "a.diplom", "b.diplom"};
        s.files.insert("a.diplom", savedRegister(records(0, 300)));
        s.files.insert("b.diplom", savedRegister(records(300, 300)));
        s.files.insert("all.diplom", joined(records(900, 5), "\r\n"));
        break;
    }
    return s;
}

void lay(const QString& dir, const Scene& s)
{
    for (auto it = s.files.cbegin(); it != s.files.cend(); ++it)
        writeBytes(QDir(dir).filePath(it.key()), it.value());
}

const char* outputName(Output o)
{
    switch (o) {
    case Output::Save:
        return "save";
    case Output::Export:
        return "export";
    case Output::Stats:
        return "stats";
    case Output::Merge:
        return "merge";
    }
    return "";
}

// Where the size limit falls in the output, worked out once the whole output is known.
enum class Cut { Bytes, FirstLine, FirstLineLess1, Half, AllButOne, Whole };

} // namespace

class WriteFaultsTest : public QObject
{
    Q_OBJECT

    TempApp m_app;
    QHash<int, QByteArray> m_whole; // each output as written without a limit
    QHash<int, QString> m_wholeDir; // and the folder it was written in

    // A report with its folder name and the time it was made taken out.
    static QByteArray withoutTimes(const QByteArray& report, const QString& dir)
    {
        QByteArray out;
        const QByteArray made = cp1251::encode(u"Дата составления отчета");
        for (const QByteArray& line : report.split('\n'))
            if (!line.startsWith(made))
                out += QByteArray(line).replace(QFile::encodeName(dir), "DIR") + '\n';
        return out;
    }

    static QString stderrNaming(const QString& dir, const QString& name)
    {
        return "\"" + QDir::toNativeSeparators(QDir(dir).filePath(name)) + "\"";
    }

    qint64 limitFor(Output output, Cut cut, qint64 bytes) const
    {
        const QByteArray& whole = m_whole.value(int(output));
        const qint64 firstLine = whole.indexOf('\n') + 1;
        // The report ends with the time it was made: "d.m.yyyy  h:m" is 4 bytes shorter than
        // "dd.mm.yyyy  hh:mm", so its length may differ by that much from the measured one.
        const qint64 slack = output == Output::Stats ? 4 : 0;
        switch (cut) {
        case Cut::Bytes:
            return bytes;
        case Cut::FirstLine:
            return firstLine;
        case Cut::FirstLineLess1:
            return firstLine - 1;
        case Cut::Half:
            return whole.size() / 2;
        case Cut::AllButOne:
            return whole.size() - 1 - slack;
        case Cut::Whole:
            return whole.size() + slack;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (Output o : {Output::Save, Output::Export, Output::Stats, Output::Merge}) {
            QTemporaryDir dir;
            const Scene s = scene(o, false);
            lay(dir.path(), s);
            const CliRun r = runCli(dir.path(), m_app.filesDir(), s.args);
            QVERIFY2(r.exited && r.exitCode == 0, qPrintable(r.err));
            m_whole.insert(int(o), readBytes(dir.filePath(s.target)));
            m_wholeDir.insert(int(o), dir.path());
        }
        QCOMPARE(m_whole.value(int(Output::Save)), savedRegister(largeRegister()));
        QVERIFY(m_whole.value(int(Output::Save)).size() > (2 << 20));
        QCOMPARE(m_whole.value(int(Output::Merge)),
                 joined(records(0, 300), "\r\n") + joined(records(300, 300), "\r\n"));
    }

    void cutOutput_data()
    {
        QTest::addColumn<Output>("output");
        QTest::addColumn<bool>("earlierTemp");
        QTest::addColumn<Cut>("cut");
        QTest::addColumn<qint64>("bytes");

        struct Point
        {
            const char* name;
            Cut cut;
            qint64 bytes;
        };
        const QList<Point> points{
            {"nothing", Cut::Bytes, 0},
            {"one byte", Cut::Bytes, 1},
            {"100 bytes", Cut::Bytes, 100},
            {"first line but one byte", Cut::FirstLineLess1, 0},
            {"first line", Cut::FirstLine, 0},
            {"4 KiB", Cut::Bytes, 4096},
            {"16 KiB", Cut::Bytes, 16384},
            {"16 KiB and a byte", Cut::Bytes, 16385},
            {"half", Cut::Half, 0},
            {"all but one byte", Cut::AllButOne, 0},
        };
        for (Output o : {Output::Save, Output::Export, Output::Stats, Output::Merge}) {
            QList<Point> all = points;
            if (o == Output::Save) {
                // Around the end of the save's first buffer.
                all.append({"2 MiB less a byte", Cut::Bytes, (2 << 20) - 1});
                all.append({"2 MiB", Cut::Bytes, 2 << 20});
                all.append({"2 MiB and a byte", Cut::Bytes, (2 << 20) + 1});
            }
            for (bool earlierTemp : {false, true}) {
                if (earlierTemp && o != Output::Save)
                    continue;
                for (const Point& p : all) {
                    if (limitFor(o, p.cut, p.bytes) >= m_whole.value(int(o)).size())
                        continue; // the output is not that large
                    QTest::addRow("%s%s, %s", outputName(o), earlierTemp ? " over a .temp" : "",
                                  p.name)
                        << o << earlierTemp << p.cut << p.bytes;
                }
            }
        }
    }

    // The limit falls inside the output: the command fails, says so, and leaves every file of
    // the folder as it was, apart from the ".temp" copy a save keeps of the register.
    void cutOutput()
    {
        QFETCH(Output, output);
        QFETCH(bool, earlierTemp);
        QFETCH(Cut, cut);
        QFETCH(qint64, bytes);
        const qint64 limit = limitFor(output, cut, bytes);
        QVERIFY(limit >= 0 && limit < m_whole.value(int(output)).size());

        QTemporaryDir dir;
        const Scene s = scene(output, earlierTemp);
        lay(dir.path(), s);
        const CliRun r = runCli(dir.path(), m_app.filesDir(), s.args, limit);

        QVERIFY2(r.exited, "ended by a signal");
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(stderrNaming(dir.path(), s.target)), qPrintable(r.err));
        // The reason after the name tells what went wrong.
        QVERIFY2(!r.err.contains("Unknown error"), qPrintable(r.err));
        QVERIFY2(!r.err.trimmed().endsWith(':'), qPrintable(r.err));

        const QMap<QString, QByteArray> left = folderFiles(dir.path());
        QMap<QString, QByteArray> expected = s.files;
        const QString temp = s.target + ".temp";
        // A ".temp" kept before the write holds the register from before the save.
        if (output == Output::Save && !earlierTemp && left.contains(temp))
            expected.insert(temp, s.files.value(s.target));
        QCOMPARE(left.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(left.value(it.key()) == it.value(), qPrintable(it.key()));
    }

    void wholeOutputFits_data()
    {
        QTest::addColumn<Output>("output");
        QTest::addColumn<bool>("earlierTemp");
        QTest::newRow("save") << Output::Save << false;
        QTest::newRow("save over a .temp") << Output::Save << true;
        QTest::newRow("export") << Output::Export << false;
        QTest::newRow("stats") << Output::Stats << false;
        QTest::newRow("merge") << Output::Merge << false;
    }

    // The limit just holds the output: the command succeeds as without a limit.
    void wholeOutputFits()
    {
        QFETCH(Output, output);
        QFETCH(bool, earlierTemp);
        QTemporaryDir dir;
        const Scene s = scene(output, earlierTemp);
        lay(dir.path(), s);
        const CliRun r =
            runCli(dir.path(), m_app.filesDir(), s.args, limitFor(output, Cut::Whole, 0));
        QVERIFY2(r.exited && r.exitCode == 0, qPrintable(r.err));
        const QByteArray written = readBytes(dir.filePath(s.target));
        if (output == Output::Stats)
            QCOMPARE(withoutTimes(written, dir.path()),
                     withoutTimes(m_whole.value(int(output)), m_wholeDir.value(int(output))));
        else
            QCOMPARE(written, m_whole.value(int(output)));

        QMap<QString, QByteArray> expected = s.files;
        expected.insert(s.target, written);
        if (output == Output::Save)
            expected.insert(s.target + ".temp", earlierTemp ? s.files.value(s.target + ".temp")
                                                            : s.files.value(s.target));
        const QMap<QString, QByteArray> left = folderFiles(dir.path());
        QCOMPARE(left.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(left.value(it.key()) == it.value(), qPrintable(it.key()));
    }

    void folderGoneBeforeSave_data()
    {
        QTest::addColumn<bool>("fileInItsPlace");
        QTest::newRow("folder removed") << false;
        QTest::newRow("folder replaced by a file") << true;
    }

    // The register's folder goes away while the register is open: the save reports the file,
    // the register stays open with everything entered, and is saved once the folder is back.
    void folderGoneBeforeSave()
    {
        QFETCH(bool, fileInItsPlace);
        RegisterSession s;
        const QString folder = s.app.path("reg");
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath("uni.diplom");
        const QList<QByteArray> lines = records(0, 50);
        writeBytes(path, savedRegister(lines));
        QVERIFY(s.commands.openPath(path));
        s.state.modified = true; // as after an edit

        QVERIFY(QDir(folder).removeRecursively());
        if (fileInItsPlace)
            writeBytes(folder, "not a folder");
        s.op.messages.clear();
        QVERIFY(!s.commands.saveFile());

        QCOMPARE(s.op.messages.size(), 1);
        QVERIFY2(s.op.messages.first().contains("\"" + QDir::toNativeSeparators(path) + "\""),
                 qPrintable(s.op.messages.first()));
        QVERIFY(!s.progress.shown);
        QCOMPARE(s.state.fileName, path);
        QVERIFY(s.state.modified);
        QCOMPARE(s.state.records, lines);
        if (fileInItsPlace)
            QCOMPARE(readBytes(folder), QByteArray("not a folder"));
        else
            QVERIFY(!QFileInfo::exists(folder));

        if (fileInItsPlace)
            QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(s.commands.saveFile());
        QCOMPARE(readBytes(path), savedRegister(lines));
        QVERIFY(!s.state.modified);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"uni.diplom"});
    }
};

QTEST_GUILESS_MAIN(WriteFaultsTest)
#include "tst_write_faults.moc"
