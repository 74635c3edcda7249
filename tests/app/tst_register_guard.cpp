// What keeps an operator's register from being lost: one writer at a time, the check that the
// file on disk is still the one read, a save that keeps another register it replaces, saves
// through links, and the recovery journal of confirmed changes (a child process killed at many
// points after confirmed adds: every confirmed add comes back).
#include "app/RegisterCommands.h"
#include "records/RecordCommands.h"
#include "io/Cp1251.h"
#include "register/RecoveryJournal.h"
#include "register/RegisterLock.h"
#include "support/Fixtures.h"
#include "support/RecordListRecorder.h"
#include "support/RegisterSession.h"
#include "support/ScriptedRecordEditor.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <functional>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace veritan;
using namespace veritan::test;

namespace {

QByteArray line(int n)
{
    return recordLine({QString::number(n), u"0"_qs, u"0"_qs, u"Иванов"_qs, u"Иван"_qs,
                       u"Иванович"_qs, u"2001"_qs, u"2006"_qs, u"30.06.2006"_qs, u"АБ"_qs,
                       QString::number(100000 + n), u"-"_qs, u"Правоведение"_qs, u"-"_qs,
                       u"Юрист"_qs, u"1"_qs});
}

QList<QByteArray> lines(int from, int count)
{
    QList<QByteArray> out;
    for (int i = from; i < from + count; ++i)
        out.append(line(i));
    return out;
}

QByteArray registerBytes(const QList<QByteArray>& records)
{
    QByteArray bytes = cp1251::encode(u"<Список выданных документов>"_qs) + "\r\n";
    for (const QByteArray& l : records)
        bytes += l + "\r\n";
    return bytes;
}

// What an operator types for document n in an editor prepared by the add command.
ScriptedRecordEditor::Answer typed(int n)
{
    return [=](EditorFields& f) {
        f.levelIndex = 1;
        f.docTypeIndex = 3;
        f.entryYear = u"2001"_qs;
        f.completionYear = u"2006"_qs;
        f.issueDate = QDate(2006, 6, 30);
        f.speciality = u"Правоведение"_qs;
        f.specialisation = u"-"_qs;
        f.qualification = u"Юрист"_qs;
        f.regNum = QString::number(n);
        f.surname = u"Петров"_qs;
        f.firstName = u"Пётр"_qs;
        f.patronymic = u"Петрович"_qs;
        f.series = u"АБ"_qs;
        f.number = QString::number(200000 + n);
    };
}

// The add command on a session's register, with a scripted editor.
struct Adding
{
    explicit Adding(RegisterSession& session) : s(session) {}
    RegisterSession& s;
    RecordListRecorder list;
    ScriptedRecordEditor editor{s.state, s.classifiers};
    RecordCommands records{s.state, s.classifiers, s.op, list, editor};
};

// The child process of the kill test: opens the register given in the environment, then adds
// documents one after the other; after each confirmed add (when the editor is about to open
// again) it prints the count, until it is killed.
int runAddingChild(const QString& path)
{
    RegisterSession s;
    if (!s.commands.openPath(path))
        return 3;
    RecordListRecorder list;
    struct Editor final : RecordEditor
    {
        int shown = 0;
        EditorFields fields;
        EditorFields currentFields() const override { return fields; }
        bool show(EditorFields& f, const EditKey&) override
        {
            if (shown > 0) {
                std::printf("%d\n", shown);
                std::fflush(stdout);
            }
            ++shown;
            (*typed(shown))(f);
            fields = f;
            return true;
        }
    } editor;
    RecordCommands records(s.state, s.classifiers, s.op, list, editor);
    records.addRecord(); // never ends by itself
    return 0;
}

// Another program at work while a file of the given size is synced to the disk; run once.
std::function<void()> whileSyncing;
qint64 whileSyncingSize = -1;

} // namespace

// Every sync of this test program passes here: a change can be made while the save waits for
// the disk, as a slow disk gives another program all the time it needs.
extern "C" int fdatasync(int fd)
{
    struct stat st = {};
    if (whileSyncing && ::fstat(fd, &st) == 0 && st.st_size == whileSyncingSize)
        std::exchange(whileSyncing, {})();
    return int(::syscall(SYS_fdatasync, fd));
}

class RegisterGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondWriterIsTold_data()
    {
        QTest::addColumn<int>("access");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("window, read-only") << int(RegisterAccess::Edit) << true;
        QTest::newRow("window, not opened") << int(RegisterAccess::Edit) << false;
        QTest::newRow("writing command") << int(RegisterAccess::Write) << false;
        QTest::newRow("reading command") << int(RegisterAccess::Read) << true;
    }
    void secondWriterIsTold()
    {
        QFETCH(int, access);
        QFETCH(bool, readOnly);
        RegisterSession first;
        const QByteArray bytes = registerBytes(lines(0, 3));
        QVERIFY(first.openWith(u"uni.diplom"_qs, bytes));
        const QString path = first.app.path(u"uni.diplom"_qs);
        const QString lockFile = RegisterLock::lockPathFor(path);
        QVERIFY(readBytes(lockFile).contains(QByteArray::number(qint64(::getpid()))));

        RegisterSession second;
        second.op.confirmAnswers.enqueue(readOnly);
        const bool opened = second.commands.openPath(path, RegisterAccess(access));
        QCOMPARE(opened, readOnly);
        if (RegisterAccess(access) == RegisterAccess::Edit) {
            QCOMPARE(second.op.questions.size(), 1);
            QVERIFY2(second.op.questions.first().contains(QDir::toNativeSeparators(path)) &&
                         second.op.questions.first().contains(u"процесс "_qs +
                                                              QString::number(::getpid())),
                     qPrintable(second.op.questions.first()));
        } else {
            QVERIFY(second.op.questions.isEmpty());
        }
        if (!opened) {
            QVERIFY(!second.state.isOpen());
            QVERIFY(second.op.messages.last().contains(u"процесс "_qs));
            return;
        }
        QCOMPARE(second.state.records.size(), 3);
        second.state.modified = true;
        second.op.messages.clear();
        QVERIFY(!second.commands.saveFile());
        QVERIFY2(second.op.messages.last().contains(QDir::toNativeSeparators(path)),
                 qPrintable(second.op.messages.last()));
        QCOMPARE(readBytes(path), bytes);

        // Closed, the register is free again; the lock file goes with the lock.
        QVERIFY(first.commands.closeFile());
        QVERIFY(!QFileInfo::exists(lockFile));
        RegisterSession third;
        QVERIFY(third.commands.openPath(path, RegisterAccess::Write));
        QVERIFY(third.op.questions.isEmpty());
    }

    void changedOnDiskAsksBeforeReplacing_data()
    {
        QTest::addColumn<bool>("duringSync");
        QTest::addColumn<bool>("replace");
        QTest::newRow("no: nothing written") << false << false;
        QTest::newRow("yes: replaced") << false << true;
        QTest::newRow("while the save syncs, no: nothing written") << true << false;
        QTest::newRow("while the save syncs, yes: replaced") << true << true;
    }
    void changedOnDiskAsksBeforeReplacing()
    {
        QFETCH(bool, duringSync);
        QFETCH(bool, replace);
        RegisterSession s;
        QVERIFY(s.openWith(u"uni.diplom"_qs, registerBytes(lines(0, 3))));
        const QString path = s.app.path(u"uni.diplom"_qs);
        // Another program puts a new file in its place.
        const QByteArray theirs = registerBytes(lines(10, 5));
        const auto replaceIt = [&] {
            QVERIFY(QFile::remove(path));
            writeBytes(path, theirs);
        };
        if (duringSync) {
            whileSyncing = replaceIt;
            whileSyncingSize = registerBytes(lines(0, 3)).size();
        } else {
            replaceIt();
        }
        s.state.modified = true;
        s.op.confirmAnswers.enqueue(replace);
        QCOMPARE(s.commands.saveFile(), replace);
        QVERIFY(!whileSyncing);
        QCOMPARE(s.op.questions.size(), 1);
        QVERIFY(s.op.questions.first().contains(QDir::toNativeSeparators(path)));
        QCOMPARE(readBytes(path), replace ? registerBytes(lines(0, 3)) : theirs);
        QCOMPARE(s.state.modified, !replace);
        // A second save of the same session asks nothing more once the file is its own.
        if (replace) {
            QVERIFY(s.commands.saveFile());
            QCOMPARE(s.op.questions.size(), 1);
        }
    }

    void saveOfExchangeFileKeepsOtherRegister_data()
    {
        QTest::addColumn<bool>("tempExists");
        QTest::addColumn<bool>("answer");
        QTest::newRow("kept as .temp") << false << false;
        QTest::newRow(".temp exists, no") << true << false;
        QTest::newRow(".temp exists, yes") << true << true;
    }
    void saveOfExchangeFileKeepsOtherRegister()
    {
        QFETCH(bool, tempExists);
        QFETCH(bool, answer);
        RegisterSession s;
        const QByteArray other = registerBytes(lines(50, 2));
        writeBytes(s.app.path(u"uni.diplom"_qs), other);
        if (tempExists)
            writeBytes(s.app.path(u"uni.diplom.temp"_qs), "older");
        // The exchange file's base name stops at the first full stop: uni.2009.xml saves to
        // uni.diplom, another register.
        writeBytes(s.app.path(u"uni.2009.xml"_qs),
                   "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n</diploms>");
        QVERIFY(s.commands.openPath(s.app.path(u"uni.2009.xml"_qs)));
        s.op.confirmAnswers.enqueue(answer);
        const bool written = !tempExists || answer;
        QCOMPARE(s.commands.saveFile(), written);
        QCOMPARE(s.op.questions.size(), tempExists ? 1 : 0);
        QCOMPARE(readBytes(s.app.path(u"uni.diplom.temp"_qs)),
                 tempExists ? QByteArray("older") : other);
        QCOMPARE(readBytes(s.app.path(u"uni.diplom"_qs)), written ? registerBytes({}) : other);
    }

    void saveThroughLinkKeepsTargetsBytes()
    {
        RegisterSession s;
        const QString realDir = s.app.path(u"real"_qs);
        QVERIFY(QDir().mkpath(realDir));
        const QString target = QDir(realDir).filePath(u"uni.diplom"_qs);
        const QByteArray before = registerBytes(lines(0, 2));
        writeBytes(target, before);
        const QString link = s.app.path(u"uni.diplom"_qs);
        QVERIFY(QFile::link(target, link));
        QVERIFY(s.commands.openPath(link));
        s.state.records.append(line(7));
        QVERIFY(s.commands.saveFile());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readBytes(target), registerBytes(lines(0, 2) + QList{line(7)}));
        QVERIFY(!QFileInfo(target + u".temp"_qs).isSymLink());
        QCOMPARE(readBytes(target + u".temp"_qs), before);
        QVERIFY(!QFileInfo::exists(link + u".temp"_qs) &&
                !QFileInfo(link + u".temp"_qs).isSymLink());
    }

    void journalRestoresConfirmedChanges_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restored") << true;
        QTest::newRow("kept aside") << false;
    }
    void journalRestoresConfirmedChanges()
    {
        QFETCH(bool, restore);
        QList<QByteArray> expected;
        QString path;
        QByteArray original;
        auto session = std::make_unique<RegisterSession>();
        {
            RegisterSession& s = *session;
            original = registerBytes(lines(0, 4));
            QVERIFY(s.openWith(u"uni.diplom"_qs, original));
            path = s.app.path(u"uni.diplom"_qs);
            Adding a(s);
            a.editor.answers = {typed(1), typed(2), std::nullopt};
            a.records.addRecord();
            QVERIFY2(a.editor.messages.isEmpty(), qPrintable(a.editor.messages.join(u'|')));
            QCOMPARE(s.state.records.size(), 6);
            a.list.focused = 1;
            a.editor.answers = {[](EditorFields& f) { f.surname = u"Сидоров"_qs; }};
            a.records.editRecord();
            a.list.focused = 0;
            s.op.confirmAnswers.enqueue(true);
            a.records.deleteRecord();
            expected = s.state.records;
            QVERIFY(QFileInfo::exists(RecoveryJournal::pathFor(path)));
        }
        // The program dies: the kernel drops its lock, and nothing else happens.
        session->state.lock.reset();
        RegisterSession again;
        again.op.confirmAnswers.enqueue(restore);
        QVERIFY(again.commands.openPath(path));
        QCOMPARE(again.op.questions.size(), 1);
        QVERIFY(again.op.questions.first().contains(QDir::toNativeSeparators(path)));
        QCOMPARE(readBytes(path), original);
        if (!restore) {
            QCOMPARE(again.state.records, lines(0, 4));
            QVERIFY(!again.state.modified);
            QVERIFY(!QFileInfo::exists(RecoveryJournal::pathFor(path)));
            const QStringList kept = QFileInfo(path).dir().entryList({u"uni.diplom.journal.*"_qs});
            QCOMPARE(kept.size(), 1);
            QVERIFY(again.op.messages.last().contains(kept.first()));
            return;
        }
        QCOMPARE(again.state.records, expected);
        QVERIFY(again.state.modified);
        // Saved: the journal goes.
        QVERIFY(again.commands.saveFile());
        QVERIFY(!QFileInfo::exists(RecoveryJournal::pathFor(path)));
    }

    void closingWithoutSavingRemovesJournal()
    {
        RegisterSession s;
        QVERIFY(s.openWith(u"uni.diplom"_qs, registerBytes(lines(0, 1))));
        const QString journal = RecoveryJournal::pathFor(s.app.path(u"uni.diplom"_qs));
        Adding a(s);
        a.editor.answers = {typed(1), std::nullopt};
        a.records.addRecord();
        QVERIFY(QFileInfo::exists(journal));
        s.op.confirmAnswers.enqueue(false);
        QVERIFY(s.commands.closeFile());
        QVERIFY(!QFileInfo::exists(journal));
    }

    void journalReplayLeavesOutWhatIsCutShort()
    {
        TempApp app;
        const QString source = app.path(u"uni.diplom"_qs);
        writeBytes(source, registerBytes({}));
        {
            RecoveryJournal journal(source, source);
            QVERIFY(journal.recordAdded(line(1)).isEmpty());
            QVERIFY(journal.registerReplaced(lines(5, 3)).isEmpty());
            QVERIFY(journal.recordRemoved(0).isEmpty());
            QVERIFY(journal.recordAdded(line(9)).isEmpty());
        }
        const QString path = RecoveryJournal::pathFor(source);
        const QByteArray whole = readBytes(path);
        QList<QByteArray> replayed;
        QVERIFY(RecoveryJournal::replay(path, source, replayed).error.isEmpty());
        QCOMPARE(replayed, (QList{line(6), line(7), line(9)}));
        // Cut at every byte: what replays is always a state the register passed through.
        const QList<QList<QByteArray>> states{
            {}, {line(1)}, lines(5, 3), {line(6), line(7)}, {line(6), line(7), line(9)}};
        for (qsizetype cut = 0; cut < whole.size(); ++cut) {
            writeBytes(path, whole.left(cut));
            QList<QByteArray> got;
            const auto r = RecoveryJournal::replay(path, source, got);
            if (!r.error.isEmpty())
                QVERIFY2(cut < whole.indexOf("\r\n") + 2, qPrintable(r.error));
            else
                QVERIFY2(states.contains(got), qPrintable(QString::number(cut)));
        }
        // A journal of another file that does not replace the whole register is refused.
        writeBytes(path, whole);
        QList<QByteArray> other{line(3)};
        QVERIFY(
            !RecoveryJournal::replay(path, app.path(u"other.diplom"_qs), other).error.isEmpty());
    }

    void killedAfterConfirmedAddsLosesNone()
    {
        TempApp app;
        const QString path = app.path(u"uni.diplom"_qs);
        auto* random = QRandomGenerator::global();
        for (int round = 0; round < 12; ++round) {
            QFile::remove(RecoveryJournal::pathFor(path));
            writeBytes(path, registerBytes(lines(0, 2)));
            const int wanted = 1 + int(random->bounded(40));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"VERITAN_ADDING_CHILD"_qs, path);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            int confirmed = 0;
            QByteArray out;
            while (confirmed < wanted && child.waitForReadyRead(20000)) {
                out += child.readAllStandardOutput();
                confirmed = int(out.count('\n'));
            }
            // Some rounds are killed at once, others a moment after the last count.
            if (round % 2)
                QThread::usleep(random->bounded(3000));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            out += child.readAllStandardOutput();
            confirmed = int(out.count('\n'));
            QVERIFY(confirmed >= wanted);

            RegisterSession s;
            s.op.confirmAnswers.enqueue(true);
            QVERIFY(s.commands.openPath(path));
            const qsizetype got = s.state.records.size() - 2;
            QVERIFY2(got == confirmed || got == confirmed + 1,
                     qPrintable(QString(u"%1 confirmed, %2 restored"_qs).arg(confirmed).arg(got)));
            s.state.modified = false;
            s.state.closeRegister();
        }
    }
};

int main(int argc, char** argv)
{
    if (const QByteArray path = qgetenv("VERITAN_ADDING_CHILD"); !path.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runAddingChild(QString::fromLocal8Bit(path));
    }
    QCoreApplication app(argc, argv);
    RegisterGuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_register_guard.moc"
