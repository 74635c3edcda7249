// A save killed outright (SIGKILL) at points spread over its whole run: the register file holds
// either its old or its new content, whole, and a ".temp" copy holds the file from before its
// first save. An export killed the same way leaves the register alone and its exchange file
// whole or not at all. Neither leaves a temporary file behind. Each kill starts from the same
// files.
#undef QT_NO_CAST_FROM_ASCII

#include "io/Cp1251.h"
#include "register/RegisterFile.h"
#include "support/CliProcess.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace veritan;
using namespace veritan::test;

namespace {

constexpr int RecordCount = 30000;
constexpr int KillPoints = 48;

QByteArray record(int n)
{
    const QString num = QString::number(200000 + n);
    return recordLine({"R" + num, "1", "10", "Сидоров", "Петр", "Иванович", "1998", "2004",
                       "30.06.2004", "ВСГ", num, "-", "Физика", "", "Физик", "6"});
}

} // namespace

class SaveCrashTest : public QObject
{
    Q_OBJECT

    TempApp m_app;
    QTemporaryDir m_work;
    QByteArray m_old;     // the register as another program wrote it: no heading, bare LF
    QByteArray m_new;     // as the save writes it
    QByteArray m_earlier; // a ".temp" kept by an earlier save
    qint64 m_saveUs = 0;  // how long one whole save takes

    QString path() const { return m_work.filePath("uni.diplom"); }
    QString tempPath() const { return path() + ".temp"; }

    // Kill points spread over a run of runUs: half from the start to a little past its end,
    // half closer together from its last part, where the file is written, to well past its end.
    static unsigned long killDelayUs(int point, qint64 runUs)
    {
        const int half = KillPoints / 2;
        const qint64 delay = point < half
                                 ? runUs * 11 / 10 * point / half
                                 : runUs * 6 / 10 + runUs * 9 / 10 * (point - half) / half;
        return (unsigned long)delay;
    }

    // Nothing in the folder but the given files (those there are). A temporary may be left only
    // by a kill in the moment the finished file is renamed over the old one: it then holds all
    // of the new file, and the next run of the command removes it.
    void verifyNoTemporaryLeft(const QStringList& allowed, const QByteArray& whole,
                               const QStringList& command, const QByteArray& where)
    {
        bool left = false;
        for (const QString& name : QDir(m_work.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (allowed.contains(name))
                continue;
            QVERIFY2(name.startsWith(u'.') && readBytes(m_work.filePath(name)) == whole,
                     QByteArray(where + ": " + name.toUtf8()).constData());
            left = true;
        }
        if (!left)
            return;
        const CliRun r = runCli(m_work.path(), m_app.filesDir(), command);
        QVERIFY2(r.exited && r.exitCode == 0, qPrintable(r.err));
        for (const QString& name : QDir(m_work.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(allowed.contains(name),
                     QByteArray(where + ", run again: " + name.toUtf8()).constData());
    }

    // The folder as before any save: the register, and the ".temp" when asked for.
    void restore(bool earlierTemp)
    {
        for (const QString& name : QDir(m_work.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::remove(m_work.filePath(name)));
        writeBytes(path(), m_old);
        if (earlierTemp)
            writeBytes(tempPath(), m_earlier);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QList<QByteArray> lines;
        for (int n = 0; n < RecordCount; ++n)
            lines.append(record(n));
        m_new = cp1251::encode(registerHeading()) + "\r\n";
        for (const QByteArray& l : std::as_const(lines)) {
            m_old += l + "\n";
            m_new += l + "\r\n";
        }
        m_earlier = cp1251::encode(registerHeading()) + "\r\n" + record(-1) + "\r\n";

        QList<qint64> runs;
        for (int k = 0; k < 3; ++k) {
            restore(false);
            QElapsedTimer timer;
            timer.start();
            const CliRun r = runCli(m_work.path(), m_app.filesDir(), {"save", "uni.diplom"});
            runs.append(timer.nsecsElapsed() / 1000);
            QVERIFY2(r.exited && r.exitCode == 0, qPrintable(r.err));
            QCOMPARE(readBytes(path()), m_new);
            QCOMPARE(readBytes(tempPath()), m_old);
        }
        std::sort(runs.begin(), runs.end());
        m_saveUs = runs.at(1);
        qInfo("one save of %d records: %lld us", RecordCount, m_saveUs);
    }

    void killedSave_data()
    {
        QTest::addColumn<bool>("earlierTemp");
        QTest::newRow("first save") << false;
        QTest::newRow("over the .temp of an earlier save") << true;
    }

    void killedSave()
    {
        QFETCH(bool, earlierTemp);
        int killedOld = 0, killedNew = 0, finished = 0;
        for (int point = 0; point < KillPoints; ++point) {
            restore(earlierTemp);
            const unsigned long delayUs = killDelayUs(point, m_saveUs);
            const bool killed =
                runCliKilledAfter(m_work.path(), m_app.filesDir(), {"save", "uni.diplom"}, delayUs);

            const QByteArray now = readBytes(path());
            const QByteArray where = "kill point " + QByteArray::number(point) + " after " +
                                     QByteArray::number(qulonglong(delayUs)) + " us";
            QVERIFY2(QFileInfo(path()).isFile(), where.constData());
            QVERIFY2(
                now == m_old || now == m_new,
                QByteArray(where + ": register of " + QByteArray::number(now.size()) + " bytes")
                    .constData());
            if (QFileInfo::exists(tempPath()))
                QVERIFY2(readBytes(tempPath()) == (earlierTemp ? m_earlier : m_old),
                         QByteArray(where + ": .temp changed").constData());
            else
                QVERIFY2(!earlierTemp, QByteArray(where + ": .temp gone").constData());
            // Nothing else in the folder that the open dialog would offer as a register.
            for (const QString& name : QDir(m_work.path()).entryList(QDir::Files | QDir::Hidden)) {
                if (name != "uni.diplom" && name != "uni.diplom.temp")
                    QVERIFY2(!name.endsWith(".diplom", Qt::CaseInsensitive),
                             QByteArray(where + ": " + name.toUtf8()).constData());
            }
            verifyNoTemporaryLeft({"uni.diplom", "uni.diplom.temp", "uni.diplom.lock"}, m_new,
                                  {"save", "uni.diplom"}, where);
            if (QTest::currentTestFailed())
                return;
            if (!killed)
                ++finished;
            else if (now == m_new)
                ++killedNew;
            else
                ++killedOld;
        }
        qInfo("%d kill points: %d killed before the new file was in place, %d after, "
              "%d saves ended before the kill",
              KillPoints, killedOld, killedNew, finished);
    }

    void killedExport()
    {
        restore(false);
        const QString exported = m_work.filePath("Export_uni.xml");
        QList<qint64> runs;
        QByteArray whole;
        for (int k = 0; k < 3; ++k) {
            QFile::remove(exported);
            QElapsedTimer timer;
            timer.start();
            const CliRun r = runCli(m_work.path(), m_app.filesDir(), {"export", "uni.diplom"});
            runs.append(timer.nsecsElapsed() / 1000);
            QVERIFY2(r.exited && r.exitCode == 0, qPrintable(r.err));
            whole = readBytes(exported);
        }
        std::sort(runs.begin(), runs.end());
        const qint64 exportUs = runs.at(1);
        int killed = 0;
        for (int point = 0; point < KillPoints; ++point) {
            restore(false);
            const unsigned long delayUs = killDelayUs(point, exportUs);
            killed += runCliKilledAfter(m_work.path(), m_app.filesDir(), {"export", "uni.diplom"},
                                        delayUs);
            const QByteArray where = "kill point " + QByteArray::number(point) + " after " +
                                     QByteArray::number(qulonglong(delayUs)) + " us";
            QVERIFY2(readBytes(path()) == m_old, where.constData());
            if (QFileInfo::exists(exported))
                QVERIFY2(readBytes(exported) == whole, where.constData());
            verifyNoTemporaryLeft({"uni.diplom", "Export_uni.xml"}, whole, {"export", "uni.diplom"},
                                  where);
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("one export of %d records: %lld us; %d of %d kill points came before its end",
              RecordCount, exportUs, killed, KillPoints);
    }
};

QTEST_GUILESS_MAIN(SaveCrashTest)
#include "tst_save_crash.moc"
