// What keeps an operator's register from being lost: one writer at a time (and a register that
// cannot be locked opened read-only, saying why), the check that the file on disk is still the
// one read, a save that keeps another register it replaces, saves through links, and the
// recovery journal of confirmed changes (a child process killed at many points after confirmed
// adds: every confirmed add comes back), replayed only onto the lines it was made for, whole
// up to a damaged entry, and found by any name of the register.
#include "app/RegisterCommands.h"
#include "records/RecordCommands.h"
#include "io/Cp1251.h"
#include "register/RecoveryJournal.h"
#include "register/RegisterLock.h"
#include "support/Fixtures.h"
#include "support/OtherUser.h"
#include "support/RecordListRecorder.h"
#include "support/RegisterSession.h"
#include "support/ScriptedRecordEditor.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace veritan;
using namespace veritan::test;

namespace {

// Tests saving, locking and journalling through whole sessions: a test opens a register, changes
// it through the commands or directly in the state, and then opens the same path in another
// session to see what is asked, told and restored. A crash is imitated by dropping the session's
// lock while the session object lives on, or made real by killing a child copy of this program,
// whose role main() picks from the environment. Numbered records from the small helpers let
// contents be compared byte for byte. The sync hook and its two globals let a test change the file
// in the middle of a save.
QByteArray line(int n)
{
    return recordLine({QString::number(n), u"0"_qs, u"0"_qs, u"Иванов"_qs, u"Иван"_qs,
                       u"Иванович"_qs, u"2001"_qs, u"2006"_qs, u"30.06.2006"_qs, u"АБ"_qs,
                       QString::number(100000 + n), u"-"_qs, u"Правоведение"_qs, u"-"_qs,
                       u"Юрист"_qs, u"1"_qs});
}

// Covers the numbers from "from" up to but not including from + count, so lines(0, 3) and lines(3,
// 9) join without a gap or an overlap.
QList<QByteArray> lines(int from, int count)
{
    QList<QByteArray> out;
    for (int i = from; i < from + count; ++i)
        out.append(line(i));
    return out;
}

// Serves both as the file a test starts from and as the exact content expected after a save, so
// the encoding and the CR LF ends must be those the program writes. An empty list gives the
// heading alone.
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
    // Captures n by value: the answer is run when the editor is shown, after this function has
    // returned.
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
        // Counted from another base than in line(), so a typed document does not share its number
        // with a prepared one: typed(1) has 200001 and line(1) has 100001, although both have 1 as
        // their registration number.
        f.number = QString::number(200000 + n);
    };
}

// The add command on a session's register, with a scripted editor.
struct Adding
{
    // Holds the session by reference, so the session has to outlive this object.
    explicit Adding(RegisterSession& session) : s(session) {}
    RegisterSession& s;
    RecordListRecorder list;
    ScriptedRecordEditor editor{s.state, s.classifiers};
    // Declared last because members are built in the order of declaration and this one is built
    // from the list and the editor above it.
    RecordCommands records{s.state, s.classifiers, s.op, list, editor};
};

// The child process of the kill test: opens the register given in the environment, then adds
// documents one after the other; after each confirmed add (when the editor is about to open
// again) it prints the count, until it is killed.
int runAddingChild(const QString& path)
{
    RegisterSession s;
    // Exit code 3 tells a register that did not open from the ordinary end.
    if (!s.commands.openPath(path))
        return 3;
    RecordListRecorder list;
    struct Editor final : RecordEditor
    {
        // Counts how often the editor was opened. When it opens for the second time, the first add
        // has been carried through, so the value before the increment is the number of confirmed
        // adds.
        int shown = 0;
        EditorFields fields;
        EditorFields currentFields() const override { return fields; }
        bool show(EditorFields& f, const EditKey&) override
        {
            // At the first opening nothing has been confirmed yet, so nothing is printed.
            if (shown > 0) {
                std::printf("%d\n", shown);
                // Output to a pipe is held back in a buffer, and SIGKILL would discard it. Without
                // the flush the parent would see the counts late or not at all.
                std::fflush(stdout);
            }
            // Raised before the fields are typed, so the documents are numbered from 1.
            ++shown;
            (*typed(shown))(f);
            fields = f;
            // Each showing is confirmed, which keeps the add command going until the process is
            // killed.
            return true;
        }
    } editor;
    RecordCommands records(s.state, s.classifiers, s.op, list, editor);
    records.addRecord(); // never ends by itself
    return 0;
}

// Puts something that is not a regular file under path.
void plant(const QString& kind, const QString& path, const QString& victim)
{
    // A kind that is not listed plants nothing. A QVERIFY that fails in here returns from this
    // helper alone: the test is marked as failed, but its caller runs on.
    if (kind == u"link")
        QVERIFY(QFile::link(victim, path));
    else if (kind == u"dangling link")
        QVERIFY(QFile::link(path + u".nothing"_qs, path));
    else if (kind == u"fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (kind == u"folder")
        QVERIFY(QDir().mkpath(path));
}

void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    // The file must be open for its time to be set. ReadWrite does not truncate it, so the content
    // stays as it is.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The journals put aside beside the register at path.
QStringList keptJournals(const QString& path)
{
    // The pattern asks for something after ".journal.", so the journal in use, which ends in
    // ".journal", is not counted among those put aside. The names come back without their folder.
    return QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + u".journal.*"_qs});
}

// The child of the test of another user's window: opens the register given in the environment
// for editing, answering "read-only" when asked, tries to save it and prints what it was told.
int runEditingChild(const QString& path)
{
    RegisterSession s;
    // Queued before the open, which asks its question while it runs.
    s.op.confirmAnswers.enqueue(true);
    const bool opened = s.commands.openPath(path);
    // Marked as changed by hand, without an edit, so that there is something for the save to
    // refuse.
    s.state.modified = true;
    const bool saved = opened && s.commands.saveFile();
    s.state.modified = false;
    // The parent compares the start of the output with this line, so its wording and its place
    // before the questions and messages must stay as they are.
    std::printf("opened %d read-only %d saved %d\n", int(opened), int(s.state.isReadOnly()),
                int(saved));
    for (const QString& q : std::as_const(s.op.questions))
        std::printf("question: %s\n", q.toUtf8().constData());
    // Printed as well as the questions because the parent counts the holder's process number over
    // both: once in the question, once in the refused save.
    for (const QString& m : std::as_const(s.op.messages))
        std::printf("message: %s\n", m.toUtf8().constData());
    // Zero even if the register did not open or was not saved; the first printed line carries the
    // result.
    return 0;
}

// Another program at work while a file of the given size is synced to the disk; run once.
std::function<void()> whileSyncing;
// Picks the sync that sets off the change by the size of the file being synced. No file has size
// -1, so nothing matches until a test sets it.
qint64 whileSyncingSize = -1;

} // namespace

// Every sync of this test program passes here: a change can be made while the save waits for
// the disk, as a slow disk gives another program all the time it needs.
extern "C" int fdatasync(int fd)
{
    struct stat st = {};
    // The exchange empties the hook before running it, so it runs once, and a sync made by the
    // hook itself cannot start it again. If fstat fails, the hook is passed over and the real call
    // below reports the error.
    if (whileSyncing && ::fstat(fd, &st) == 0 && st.st_size == whileSyncingSize)
        std::exchange(whileSyncing, {})();
    // Goes to the kernel directly: calling fdatasync here would call this function again without
    // end. The result and errno follow the same convention as the library's function.
    return int(::syscall(SYS_fdatasync, fd));
}

// Has no members of its own: each test makes its sessions or its TempApp afresh, so no register
// passes from one row to the next.
class RegisterGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The second column is both the answer given to the question, where one is asked, and whether
    // the second session is expected to open at all.
    void secondWriterIsTold_data()
    {
        QTest::addColumn<int>("access");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("window, read-only") << int(RegisterAccess::Edit) << true;
        QTest::newRow("window, not opened") << int(RegisterAccess::Edit) << false;
        QTest::newRow("writing command") << int(RegisterAccess::Write) << false;
        QTest::newRow("reading command") << int(RegisterAccess::Read) << true;
    }
    // Both sessions live in one process, so the lock has to tell two holders apart even there, and
    // the holder named in the messages is this very process.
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
        // Queued in every row, though just the Edit rows are expected to use it; the checks on the
        // questions below show whether it was asked for.
        second.op.confirmAnswers.enqueue(readOnly);
        const bool opened = second.commands.openPath(path, RegisterAccess(access));
        // Edit follows the answer, Write is refused outright, and Read opens without asking, since
        // it changes nothing.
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
            // Without a question to carry it, or after a "no", the holder still has to be named in
            // the last message.
            QVERIFY(second.op.messages.last().contains(u"процесс "_qs));
            return;
        }
        QCOMPARE(second.state.records.size(), 3);
        // Set by hand, as nothing was edited: the save must be refused because the session is
        // read-only, not skipped for want of changes.
        second.state.modified = true;
        // Cleared so that the last message below can only come from the refused save and not from
        // the open.
        second.op.messages.clear();
        QVERIFY(!second.commands.saveFile());
        QVERIFY2(second.op.messages.last().contains(QDir::toNativeSeparators(path)),
                 qPrintable(second.op.messages.last()));
        // The refusal must come before a byte of the register is touched.
        QCOMPARE(readBytes(path), bytes);

        // Closed, the register is free again; the lock file goes with the lock.
        QVERIFY(first.commands.closeFile());
        QVERIFY(!QFileInfo::exists(lockFile));
        // The second session is still open at this point. Being read-only it holds no lock, so a
        // writing command gets the register without a question.
        RegisterSession third;
        QVERIFY(third.commands.openPath(path, RegisterAccess::Write));
        QVERIFY(third.op.questions.isEmpty());
    }

    // The same two answers are tried with the file replaced before the save begins and while it is
    // waiting for the disk, so a check made just once at the start of the save would not pass.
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
        // Removed first, so that the other content arrives as a new file instead of being written
        // into the old one.
        const auto replaceIt = [&] {
            QVERIFY(QFile::remove(path));
            writeBytes(path, theirs);
        };
        if (duringSync) {
            whileSyncing = replaceIt;
            // The records are unchanged, so what the save writes is as long as the original
            // register. That size singles out its sync.
            whileSyncingSize = registerBytes(lines(0, 3)).size();
        } else {
            replaceIt();
        }
        // Set by hand: the records stay as they were read, so the file expected after a "yes" is
        // the original one.
        s.state.modified = true;
        s.op.confirmAnswers.enqueue(replace);
        QCOMPARE(s.commands.saveFile(), replace);
        // An emptied hook proves that the save did sync a file of the expected size; otherwise the
        // rows with a change during the sync would pass without testing it.
        QVERIFY(!whileSyncing);
        QCOMPARE(s.op.questions.size(), 1);
        QVERIFY(s.op.questions.first().contains(QDir::toNativeSeparators(path)));
        QCOMPARE(readBytes(path), replace ? registerBytes(lines(0, 3)) : theirs);
        // After a "no" the changes are still unsaved, so the session must go on treating the
        // register as modified.
        QCOMPARE(s.state.modified, !replace);
        // A second save of the same session asks nothing more once the file is its own.
        if (replace) {
            // No answer is queued for this one: the save before it must have taken note of the
            // file it wrote, or it would look like another program's.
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
    // The question is asked just where both uni.diplom and uni.diplom.temp exist, since then the
    // register about to be replaced has no free name to be kept under.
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
        // Without a .temp file the save goes ahead by itself; with one the operator's answer
        // decides.
        const bool written = !tempExists || answer;
        QCOMPARE(s.commands.saveFile(), written);
        QCOMPARE(s.op.questions.size(), tempExists ? 1 : 0);
        // An older .temp is left alone even after a "yes". Where there was none, it now holds the
        // replaced register byte for byte.
        QCOMPARE(readBytes(s.app.path(u"uni.diplom.temp"_qs)),
                 tempExists ? QByteArray("older") : other);
        // The exchange file has no documents, so the register saved from it is the heading alone.
        QCOMPARE(readBytes(s.app.path(u"uni.diplom"_qs)), written ? registerBytes({}) : other);
    }

    void saveThroughLinkKeepsTargetsBytes()
    {
        RegisterSession s;
        // The target lies in a folder of its own, so that a file left beside the link can be told
        // from one left beside the target.
        const QString realDir = s.app.path(u"real"_qs);
        QVERIFY(QDir().mkpath(realDir));
        const QString target = QDir(realDir).filePath(u"uni.diplom"_qs);
        const QByteArray before = registerBytes(lines(0, 2));
        writeBytes(target, before);
        const QString link = s.app.path(u"uni.diplom"_qs);
        QVERIFY(QFile::link(target, link));
        QVERIFY(s.commands.openPath(link));
        // Appended directly to the state without marking it modified; the save is expected to
        // write it all the same.
        s.state.records.append(line(7));
        QVERIFY(s.commands.saveFile());
        // A save that renamed a new file over the link's name would turn the link into an ordinary
        // file and leave the target out of date.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readBytes(target), registerBytes(lines(0, 2) + QList{line(7)}));
        QVERIFY(!QFileInfo(target + u".temp"_qs).isSymLink());
        QCOMPARE(readBytes(target + u".temp"_qs), before);
        // exists() follows links and is false for a dangling one, so the second condition is
        // needed to rule out such a link.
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
        // Kept alive until the test ends, so that nothing its destructor does can tidy up after
        // the pretended crash.
        auto session = std::make_unique<RegisterSession>();
        {
            RegisterSession& s = *session;
            original = registerBytes(lines(0, 4));
            QVERIFY(s.openWith(u"uni.diplom"_qs, original));
            path = s.app.path(u"uni.diplom"_qs);
            Adding a(s);
            // Two documents are confirmed and the third showing is cancelled, which ends the add
            // command.
            a.editor.answers = {typed(1), typed(2), std::nullopt};
            a.records.addRecord();
            // A message from the editor would mean that a typed document was turned down, and the
            // count below would then be hard to explain.
            QVERIFY2(a.editor.messages.isEmpty(), qPrintable(a.editor.messages.join(u'|')));
            QCOMPARE(s.state.records.size(), 6);
            a.list.focused = 1;
            // The second kind of journal entry: one field of record 1 is changed. The deletion
            // after it shifts the numbers, so replaying in another order would give other lines.
            a.editor.answers = {[](EditorFields& f) { f.surname = u"Сидоров"_qs; }};
            a.records.editRecord();
            a.list.focused = 0;
            // The answer to the question whether to delete.
            s.op.confirmAnswers.enqueue(true);
            a.records.deleteRecord();
            // Five lines: four from the file and two typed, less the one deleted.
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
        // Restoring takes place in memory. The file keeps its old content until the operator
        // saves.
        QCOMPARE(readBytes(path), original);
        if (!restore) {
            QCOMPARE(again.state.records, lines(0, 4));
            QVERIFY(!again.state.modified);
            // The declined journal is moved to another name and not deleted, so the changes can
            // still be found; the message has to give that name.
            QVERIFY(!QFileInfo::exists(RecoveryJournal::pathFor(path)));
            const QStringList kept = QFileInfo(path).dir().entryList({u"uni.diplom.journal.*"_qs});
            QCOMPARE(kept.size(), 1);
            QVERIFY(again.op.messages.last().contains(kept.first()));
            return;
        }
        QCOMPARE(again.state.records, expected);
        // Restored changes count as unsaved ones, so closing the register would not drop them
        // silently.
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
        // "No" to saving: the operator has given the changes up, so the journal must not offer
        // them again at the next open.
        s.op.confirmAnswers.enqueue(false);
        QVERIFY(s.commands.closeFile());
        QVERIFY(!QFileInfo::exists(journal));
    }

    void journalReplayLeavesOutWhatIsCutShort()
    {
        TempApp app;
        const QString source = app.path(u"uni.diplom"_qs);
        writeBytes(source, registerBytes({}));
        // The journal is tied to the lines it starts from, here none at all, and the replay below
        // has to be given the same starting point.
        const RecordsFingerprint empty = RecordsFingerprint::of({});
        {
            RecoveryJournal journal(source, source, empty);
            // Takes the register through these states, by record number: 1; then 5, 6, 7; then 6,
            // 7; then 6, 4, 7; then 6, 4, 7, 9.
            QVERIFY(journal.recordAdded(line(1)).isEmpty());
            QVERIFY(journal.registerReplaced(lines(5, 3)).isEmpty());
            QVERIFY(journal.recordRemoved(0).isEmpty());
            QVERIFY(journal.recordInserted(1, line(4)).isEmpty());
            QVERIFY(journal.recordAdded(line(9)).isEmpty());
        }
        const QString path = RecoveryJournal::pathFor(source);
        const QByteArray whole = readBytes(path);
        QList<QByteArray> replayed;
        // The list passed in holds the starting lines and is changed in place; it is empty here
        // because the journal began with an empty register.
        QVERIFY(RecoveryJournal::replay(path, empty, replayed).error.isEmpty());
        QCOMPARE(replayed, (QList{line(6), line(4), line(7), line(9)}));
        // Cut at every byte: what replays is always a state the register passed through.
        const QList<QList<QByteArray>> states{{},
                                              {line(1)},
                                              lines(5, 3),
                                              {line(6), line(7)},
                                              {line(6), line(4), line(7)},
                                              {line(6), line(4), line(7), line(9)}};
        for (qsizetype cut = 0; cut < whole.size(); ++cut) {
            writeBytes(path, whole.left(cut));
            QList<QByteArray> got;
            const auto r = RecoveryJournal::replay(path, empty, got);
            // An error is allowed just while the heading line, with its CR LF, is incomplete. From
            // there on a half-written last entry must be dropped quietly: it is no failure and is
            // not counted as a change lost.
            if (!r.error.isEmpty())
                QVERIFY2(cut < whole.indexOf("\r\n") + 2, qPrintable(r.error));
            else
                QVERIFY2(states.contains(got) && r.notApplied == 0,
                         qPrintable(QString::number(cut)));
        }
        // A journal of other lines that does not replace the whole register is refused.
        writeBytes(path, whole);
        QList<QByteArray> other{line(3)};
        QVERIFY(
            !RecoveryJournal::replay(path, RecordsFingerprint::of(other), other).error.isEmpty());
        // The same verdict must be available from the fingerprint alone, without any lines to
        // replay onto; a text that is not empty means refused.
        QVERIFY(!RecoveryJournal::refusal(path, RecordsFingerprint::of(other)).isEmpty());
    }

    // The second column is a piece of the reason that must turn up both in the message at the open
    // and in the later refusal to save.
    void readOnlyOpenSaysWhyAndEndsWithIt_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("why");
        QTest::newRow("held by another") << u"held"_qs << u"процесс "_qs;
        QTest::newRow("lock name is a folder") << u"folder"_qs << u"папка"_qs;
        QTest::newRow("lock name is a link") << u"link"_qs << u"символическая ссылка"_qs;
        QTest::newRow("lock name is a dangling link")
            << u"dangling link"_qs << u"символическая ссылка"_qs;
        QTest::newRow("lock name is a FIFO") << u"fifo"_qs << u"канал"_qs;
    }
    void readOnlyOpenSaysWhyAndEndsWithIt()
    {
        QFETCH(QString, cause);
        QFETCH(QString, why);
        RegisterSession s;
        const QString path = s.app.path(u"uni.diplom"_qs);
        const QByteArray bytes = registerBytes(lines(0, 3));
        writeBytes(path, bytes);
        const QString lockFile = RegisterLock::lockPathFor(path);
        const QString victim = s.app.path(u"victim.txt"_qs);
        // The link rows point the lock's name at this file. Opening or writing the lock through
        // the link would damage it, which the check on its bytes further down would show.
        writeBytes(victim, "keep me");
        std::shared_ptr<RegisterLock> held;
        if (cause == u"held")
            held = RegisterLock::acquire(path).lock;
        else
            plant(cause, lockFile, victim);
        // Remembered now, because the lock itself is released later in the test.
        const bool isHeld = bool(held);
        // Catches a row whose lock could not be taken, which would otherwise run as if nothing
        // held the register.
        QCOMPARE(isHeld, cause == u"held");

        s.op.confirmAnswers.enqueue(true); // read-only, when asked
        QVERIFY(s.commands.openPath(path));
        QVERIFY(s.state.isReadOnly());
        // A read-only session must hold neither: a lock would shut out the real writer, and a
        // journal would record changes that cannot be saved.
        QVERIFY(!s.state.lock && !s.state.journal);
        QCOMPARE(s.state.records, lines(0, 3));
        QVERIFY2(s.state.readOnlyReason.contains(why), qPrintable(s.state.readOnlyReason));
        if (isHeld) {
            QCOMPARE(s.op.questions.size(), 1);
        } else {
            // Told why before it opens; nothing to choose.
            QVERIFY(s.op.questions.isEmpty());
            // One message and no more: the reason is told once, not again for each thing that
            // could not be made.
            QCOMPARE(s.op.messages.size(), 1);
            const QString told = s.op.messages.first();
            QVERIFY2(told.contains(QDir::toNativeSeparators(lockFile)) && told.contains(why) &&
                         told.contains(u"только для чтения"_qs),
                     qPrintable(told));
        }

        // The holder ends, the thing under the lock's name goes: the register opened read-only
        // stays so, and its save says why it was opened so.
        held.reset();
        // Removes a file, a FIFO or the link itself, not what the link points to. It fails on a
        // folder, which the rmdir after it takes away; the one that does not apply has no effect.
        QFile::remove(lockFile);
        QDir().rmdir(lockFile);
        s.state.modified = true;
        QVERIFY(!s.commands.saveFile());
        const QString refused = s.op.messages.last();
        // The cause is gone by now, so the message must speak of the time of opening; the word for
        // "now" would claim something no longer true.
        QVERIFY2(refused.contains(QDir::toNativeSeparators(path)) &&
                     refused.contains(u"только для чтения, так как"_qs) && refused.contains(why) &&
                     !refused.contains(u"сейчас"_qs),
                 qPrintable(refused));
        QCOMPARE(readBytes(path), bytes);
        QCOMPARE(readBytes(victim), QByteArray("keep me"));

        // Opened again, it is the operator's to change.
        s.state.modified = false;
        QVERIFY(s.commands.closeFile());
        s.op.questions.clear();
        QVERIFY(s.commands.openPath(path));
        QVERIFY(s.op.questions.isEmpty());
        // The same session that was read-only gets both the lock and the journal on opening again:
        // the state must not be carried over from the first open.
        QVERIFY(!s.state.isReadOnly() && s.state.lock && s.state.journal);
        s.state.records.append(line(7));
        QVERIFY(s.commands.saveFile());
        QCOMPARE(readBytes(path), registerBytes(lines(0, 3) + QList{line(7)}));
    }

    void anotherUsersWindowOpensHeldRegisterReadOnly()
    {
        if (const QString why = otherUserUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        RegisterSession first;
        const QByteArray bytes = registerBytes(lines(0, 3));
        QVERIFY(first.openWith(u"uni.diplom"_qs, bytes));
        const QString path = first.app.path(u"uni.diplom"_qs);
        // Both may write the register; the first one's lock file only the first.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        // Makes the lock file inaccessible to the other user, so the child must still learn who
        // holds the register and must not take a lock it cannot open for a free one.
        QVERIFY(keepFromOtherUser(RegisterLock::lockPathFor(path)));
        QVERIFY(openToOtherUser(first.app.appDir(), false));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This variable makes main() run the editing child instead of the tests.
        env.insert(u"VERITAN_EDITING_CHILD"_qs, path);
        const OtherUserRun r =
            runAsOtherUser(first.app.appDir(), QCoreApplication::applicationFilePath(), {}, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The number of this process, not of the child: the child has to name the one that holds
        // the register.
        const QString holder = u"процесс "_qs + QString::number(::getpid());
        QVERIFY2(r.out.startsWith(u"opened 1 read-only 1 saved 0\n"_qs), qPrintable(r.out));
        // Asked about the holder, and told of it again when the save is refused.
        QVERIFY2(r.out.contains(u"question: "_qs) && r.out.count(holder) == 2 &&
                     r.out.contains(u"так как при открытии его изменял"_qs),
                 qPrintable(r.out));
        QCOMPARE(readBytes(path), bytes);
    }

    // With a register, the lock gets its mode without the execute bits and whatever the umask:
    // 0775 gives 0664, and 0666 stays 0666 under 077. Without one, it is made like any new file:
    // 0666 less the umask, so 002 gives 0664.
    void lockFileHasTheRegistersPermissions_data()
    {
        QTest::addColumn<int>("registerMode"); // -1: no register yet
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("lockMode");
        QTest::newRow("group may write, umask 022") << 0664 << 022 << 0664;
        QTest::newRow("only the owner, umask 022") << 0600 << 022 << 0600;
        QTest::newRow("everyone may write, umask 077") << 0666 << 077 << 0666;
        QTest::newRow("group may read, umask 002") << 0640 << 002 << 0640;
        QTest::newRow("executable register, umask 022") << 0775 << 022 << 0664;
        QTest::newRow("no register yet, umask 002") << -1 << 002 << 0664;
        QTest::newRow("no register yet, umask 077") << -1 << 077 << 0600;
    }
    void lockFileHasTheRegistersPermissions()
    {
        QFETCH(int, registerMode);
        QFETCH(int, mask);
        QFETCH(int, lockMode);
        TempApp app;
        const QString path = app.path(u"uni.diplom"_qs);
        if (registerMode >= 0) {
            writeBytes(path, registerBytes(lines(0, 1)));
            // chmod sets the bits exactly, where creating the file would have passed them through
            // the umask.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(registerMode)) == 0);
        }
        // The mask holds just for taking the lock and is restored before the first check, which
        // may return from the test.
        const mode_t before = ::umask(mode_t(mask));
        const RegisterLock::Attempt attempt = RegisterLock::acquire(path);
        ::umask(before);
        QVERIFY(attempt.lock);
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(attempt.lock->lockPath()).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), lockMode);
    }

    // Each story ends with a journal beside a register. It may be replayed only if the register
    // still has the lines the journal started from; the file's time must not decide either way.
    void journalAppliesOnlyToTheLinesItWasMadeFor_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<bool>("restored");
        QTest::newRow("yesterday's copy put back with its time") << u"copy back"_qs << false;
        QTest::newRow("rewritten while open, then a change") << u"rewritten"_qs << false;
        QTest::newRow("journal of the earlier kind") << u"earlier kind"_qs << false;
        // Put beside the register by another user, who could read it: not this user's changes.
        QTest::newRow("journal of another user") << u"other user"_qs << false;
        QTest::newRow("the copy from before a save put back") << u"temp back"_qs << false;
        QTest::newRow("same lines, file touched later") << u"touched"_qs << true;
        QTest::newRow("changes after a save") << u"after save"_qs << true;
    }
    void journalAppliesOnlyToTheLinesItWasMadeFor()
    {
        QFETCH(QString, story);
        QFETCH(bool, restored);
        if (story == u"other user" && !runningAsRoot())
            QSKIP("giving a file to another user needs root");
        const QList<QByteArray> today = lines(0, 12);
        // Yesterday one more record stood before the fourth: every later number differs.
        const QList<QByteArray> yesterday = lines(0, 3) + QList{line(99)} + lines(3, 9);
        auto first = std::make_unique<RegisterSession>();
        QVERIFY(first->openWith(u"uni.diplom"_qs, registerBytes(today)));
        const QString path = first->app.path(u"uni.diplom"_qs);
        const QString journal = RecoveryJournal::pathFor(path);
        const QString yesterdayCopy = first->app.path(u"yesterday.diplom"_qs);
        writeBytes(yesterdayCopy, registerBytes(yesterday));
        setModified(yesterdayCopy, QDateTime::currentDateTime().addDays(-1));
        Adding a(*first);
        // Moves the focus and queues the answer first, since the delete command uses both.
        const auto remove = [&](qsizetype index) {
            a.list.focused = index;
            first->op.confirmAnswers.enqueue(true);
            a.records.deleteRecord();
        };
        // The file is replaced before the first change, so the journal starts from the lines in
        // memory while other lines are on the disk.
        if (story == u"rewritten") {
            QVERIFY(QFile::remove(path));
            writeBytes(path, registerBytes(yesterday));
        }
        remove(10);
        // Saving moves the journal's starting point to the eleven lines just written; the second
        // deletion is then the one change not saved.
        if (story == u"after save" || story == u"temp back") {
            QVERIFY(first->commands.saveFile());
            remove(3);
        }
        // Holds the unsaved changes too. The stories in which the journal must be refused replace
        // it below with what is on the disk.
        QList<QByteArray> expected = first->state.records;
        if (story == u"earlier kind") {
            // As the earlier version wrote it: no fingerprint, a 16-bit check per entry.
            const QByteArray body = "D 10\t";
            writeBytes(journal, cp1251::encode(u"<Журнал несохраненных изменений>\t"_qs) +
                                    QFile::encodeName(path) + "\r\nD 10 " +
                                    QByteArray::number(qChecksum(body), 16) + "\t\r\n");
        }
        // The program dies.
        first->state.lock.reset();
        // The older lines come back with an older time, as a restored backup would bring them. In
        // the rewritten story they were already there.
        if (story == u"copy back" || story == u"rewritten") {
            QFile::remove(path);
            QVERIFY(QFile::copy(yesterdayCopy, path));
            setModified(path, QDateTime::currentDateTime().addDays(-1));
            expected = yesterday;
        } else if (story == u"temp back") {
            // The .temp file holds the twelve lines from before the save, but the journal was
            // begun after it, on eleven.
            QFile::remove(path);
            QVERIFY(QFile::copy(path + u".temp"_qs, path));
            expected = today;
        } else if (story == u"earlier kind") {
            expected = today;
        } else if (story == u"other user") {
            QVERIFY(::chown(QFile::encodeName(journal).constData(), 65534, 65534) == 0);
            QVERIFY(::chmod(QFile::encodeName(journal).constData(), 0644) == 0);
            expected = today;
        } else if (story == u"touched") {
            // Another time but the same lines: refusing the journal here would lose changes that
            // still fit.
            setModified(path, QDateTime::currentDateTime().addSecs(3600));
        }

        RegisterSession again;
        // Queued for all stories. Where the journal is refused it must stay unused, so even a
        // ready "yes" cannot bring the changes in.
        again.op.confirmAnswers.enqueue(true);
        QVERIFY(again.commands.openPath(path));
        QCOMPARE(again.state.records, expected);
        // Lines taken as they are on the disk leave nothing to save; restored ones do.
        QCOMPARE(again.state.modified, restored);
        if (restored) {
            QCOMPARE(again.op.questions.size(), 1);
            QVERIFY(again.commands.saveFile());
            QVERIFY(!QFileInfo::exists(journal));
            return;
        }
        // Set aside without a question, naming the register and where its changes went.
        QVERIFY(again.op.questions.isEmpty());
        QVERIFY(!QFileInfo::exists(journal));
        // The refused journal has to be there under another name, just once, and the message must
        // mention it.
        const QStringList kept = keptJournals(path);
        QCOMPARE(kept.size(), 1);
        const QString told = again.op.messages.join(u'|');
        QVERIFY2(told.contains(QDir::toNativeSeparators(path)) && told.contains(kept.first()),
                 qPrintable(told));
    }

    void journalFoundByAnyNameOfTheRegister_data()
    {
        QTest::addColumn<bool>("madeThroughLink");
        QTest::newRow("made through a link, opened by the file's own name") << true;
        QTest::newRow("made by the file's own name, opened through a link") << false;
    }
    // Locks and journals belong to the file and not to the name it was opened by; otherwise a
    // crash after opening through a link would leave changes that an open by the real name does
    // not find.
    void journalFoundByAnyNameOfTheRegister()
    {
        QFETCH(bool, madeThroughLink);
        auto first = std::make_unique<RegisterSession>();
        const QString realDir = first->app.path(u"real"_qs);
        QVERIFY(QDir().mkpath(realDir));
        const QString real = QDir(realDir).filePath(u"uni.diplom"_qs);
        const QString link = first->app.path(u"uni.diplom"_qs);
        writeBytes(real, registerBytes(lines(0, 2)));
        QVERIFY(QFile::link(real, link));
        QVERIFY(first->commands.openPath(madeThroughLink ? link : real));
        Adding a(*first);
        a.editor.answers = {typed(1), std::nullopt};
        a.records.addRecord();
        const QList<QByteArray> entered = first->state.records;
        QCOMPARE(entered.size(), 3);
        // In both rows the journal lies beside the real file, even when the register was opened
        // through the link.
        QVERIFY(QFileInfo::exists(real + u".journal"_qs));
        first->state.lock.reset();

        RegisterSession again;
        again.op.confirmAnswers.enqueue(true);
        // Opened by the other of the two names than the one the change was made under.
        QVERIFY(again.commands.openPath(madeThroughLink ? real : link));
        QCOMPARE(again.op.questions.size(), 1);
        QCOMPARE(again.state.records, entered);
        QVERIFY(again.state.modified);
    }

    void failedWriteLeavesTheJournalWhole_data()
    {
        // A negative value is counted back from the size of the failing write: with -2, a write of
        // 40 bytes gets 38 of them to the disk, leaving out the CR LF.
        QTest::addColumn<int>("reached"); // bytes of the failing write on disk; < 0: from its end
        QTest::addColumn<int>("error");   // 0: the write returns 0
        QTest::addColumn<bool>("firstWrite");
        QTest::newRow("nothing written, disk full") << 0 << ENOSPC << false;
        QTest::newRow("one byte, disk full") << 1 << ENOSPC << false;
        QTest::newRow("half an entry, input/output error") << 20 << EIO << false;
        QTest::newRow("all but the line end") << -2 << ENOSPC << false;
        QTest::newRow("all but the last byte") << -1 << ENOSPC << false;
        QTest::newRow("a write that writes nothing") << 7 << 0 << false;
        QTest::newRow("the heading cut short") << 10 << ENOSPC << true;
        QTest::newRow("heading whole, entry cut short") << -5 << ENOSPC << true;
    }
    void failedWriteLeavesTheJournalWhole()
    {
        QFETCH(int, reached);
        QFETCH(int, error);
        QFETCH(bool, firstWrite);
        TempApp app;
        const QString source = app.path(u"uni.diplom"_qs);
        writeBytes(source, registerBytes(lines(0, 3)));
        const RecordsFingerprint base = RecordsFingerprint::of(lines(0, 3));
        RecoveryJournal journal(source, source, base);
        bool failing = false;
        qint64 left = -1;
        // Stands in for the system call: it passes writes through until failing is set, then lets
        // a chosen number of bytes reach the file before it reports the error.
        journal.setWriter([&](int fd, const char* data, size_t size) -> ssize_t {
            if (!failing)
                return ::write(fd, data, size);
            // Settled at the first failing write, since its size is not known earlier. Later calls
            // go on with what is left.
            if (left < 0)
                left = reached >= 0 ? reached : qint64(size) + reached;
            if (left > 0) {
                // A short write is no error in itself. The journal has to come back for the rest,
                // and that next call is the one that fails.
                const ssize_t n = ::write(fd, data, size_t(qMin(qint64(size), left)));
                left -= n;
                return n;
            }
            // A return of 0 sets no errno, yet the journal must take it for a failure and not try
            // again for ever.
            if (error == 0)
                return 0;
            errno = error;
            return -1;
        });
        QList<QByteArray> expected = lines(0, 3);
        if (!firstWrite) {
            QVERIFY(journal.recordAdded(line(1)).isEmpty());
            QVERIFY(journal.recordRemoved(0).isEmpty());
            // From 0, 1, 2 the add gives 0, 1, 2, 1 and the removal of the first leaves 1, 2, 1.
            expected = {line(1), line(2), line(1)};
        }
        failing = true;
        // Its text must name the journal. The change itself is left out of the expected lines, as
        // it was never wholly on the disk.
        const QString failed = journal.recordChanged(1, line(7));
        QVERIFY2(failed.contains(QDir::toNativeSeparators(journal.path())), qPrintable(failed));
        // Room again: the later changes are kept and replayed.
        failing = false;
        // Whatever the failed write left behind must not stand in front of this entry, or the
        // replay would stop there and lose both later changes.
        QVERIFY(journal.recordAdded(line(8)).isEmpty());
        QVERIFY(journal.recordChanged(0, line(9)).isEmpty());
        expected.append(line(8));
        expected[0] = line(9);

        QList<QByteArray> replayed = lines(0, 3);
        const RecoveryJournal::Replay r = RecoveryJournal::replay(journal.path(), base, replayed);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.notApplied, 0);
        // The two changes made after the failure and, unless the failing write was the first, the
        // two made before it.
        QCOMPARE(r.changes, firstWrite ? 2 : 4);
        QCOMPARE(replayed, expected);
    }

    void damagedEntryLosesOnlyWhatFollowsIt_data()
    {
        // The number expected as lost. A garbled third entry takes the fourth and fifth with it,
        // which makes 3; with its line end gone, the third and fourth run together into one line,
        // which makes 2.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("notApplied");
        QTest::newRow("a byte of the third entry garbled") << u"byte"_qs << 3;
        QTest::newRow("the third entry's line end lost") << u"line end"_qs << 2;
    }
    void damagedEntryLosesOnlyWhatFollowsIt()
    {
        QFETCH(QString, damage);
        QFETCH(int, notApplied);
        auto first = std::make_unique<RegisterSession>();
        QVERIFY(first->openWith(u"uni.diplom"_qs, registerBytes(lines(0, 4))));
        const QString path = first->app.path(u"uni.diplom"_qs);
        const QString journal = RecoveryJournal::pathFor(path);
        Adding a(*first);
        a.editor.answers = {typed(1), typed(2), typed(3), typed(4), typed(5), std::nullopt};
        a.records.addRecord();
        QCOMPARE(first->state.records.size(), 9);
        // The four lines of the file and the two entries ahead of the damage.
        const QList<QByteArray> beforeDamage = first->state.records.first(6);
        first->state.lock.reset();
        // Line 4 of the journal is its third entry.
        QByteArray bytes = readBytes(journal);
        // Passes over three line ends, those of the heading and of the first two entries, and
        // stops at the start of the third entry.
        qsizetype at = 0;
        for (int n = 0; n < 3; ++n)
            at = bytes.indexOf("\r\n", at) + 2;
        // Points at the CR of that entry, so the byte halfway between lies inside the entry, and
        // removing two bytes here takes its whole line end.
        const qsizetype end = bytes.indexOf("\r\n", at);
        if (damage == u"byte")
            bytes[(at + end) / 2] = char(bytes[(at + end) / 2] ^ 0x20);
        else
            bytes.remove(end, 2);
        writeBytes(journal, bytes);

        auto second = std::make_unique<RegisterSession>();
        second->op.confirmAnswers.enqueue(true);
        QVERIFY(second->commands.openPath(path));
        QCOMPARE(second->state.records, beforeDamage);
        QVERIFY(second->state.modified);
        const QString told = second->op.messages.join(u'|');
        // The operator must learn how many changes came back, how many did not, and the journal
        // line at which the damage begins.
        QVERIFY2(told.contains(u"восстановлено изменений: 2"_qs) &&
                     told.contains(u"не удалось восстановить: "_qs + QString::number(notApplied)) &&
                     told.contains(u"строка 4"_qs),
                 qPrintable(told));
        // The whole journal is kept as it was.
        const QStringList kept = keptJournals(path);
        QCOMPARE(kept.size(), 1);
        QVERIFY(told.contains(kept.first()));
        // Compared with the damaged bytes: the copy put aside is not repaired or shortened, so the
        // lost entries can still be looked up by hand.
        QCOMPARE(readBytes(QFileInfo(path).dir().filePath(kept.first())), bytes);

        // The journal goes on from the restored changes: a change after them comes back too.
        Adding more(*second);
        more.editor.answers = {typed(9), std::nullopt};
        more.records.addRecord();
        const QList<QByteArray> entered = second->state.records;
        // A second crash, now with the restored changes and the new one unsaved, so both must be
        // in the journal that goes on.
        second->state.lock.reset();
        RegisterSession third;
        third.op.confirmAnswers.enqueue(true);
        QVERIFY(third.commands.openPath(path));
        QCOMPARE(third.state.records, entered);
    }

    void killedAfterConfirmedAddsLosesNone()
    {
        TempApp app;
        const QString path = app.path(u"uni.diplom"_qs);
        auto* random = QRandomGenerator::global();
        for (int round = 0; round < 12; ++round) {
            // Each round begins without a journal and with two records, so what is restored can
            // come from this round's child alone.
            QFile::remove(RecoveryJournal::pathFor(path));
            writeBytes(path, registerBytes(lines(0, 2)));
            // From 1 to 40: at least one confirmed add is waited for before the kill.
            const int wanted = 1 + int(random->bounded(40));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"VERITAN_ADDING_CHILD"_qs, path);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            int confirmed = 0;
            QByteArray out;
            // Reads until enough counts have come, or until nothing arrives for twenty seconds.
            // The child may be several adds ahead by then.
            while (confirmed < wanted && child.waitForReadyRead(20000)) {
                out += child.readAllStandardOutput();
                confirmed = int(out.count('\n'));
            }
            // Some rounds are killed at once, others a moment after the last count.
            if (round % 2)
                QThread::usleep(random->bounded(3000));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            // Takes in the counts printed between the last read and the kill; without them the
            // number of confirmed adds would be too low.
            out += child.readAllStandardOutput();
            confirmed = int(out.count('\n'));
            QVERIFY(confirmed >= wanted);

            RegisterSession s;
            s.op.confirmAnswers.enqueue(true);
            QVERIFY(s.commands.openPath(path));
            // Less the two records the file began with.
            const qsizetype got = s.state.records.size() - 2;
            // One more than confirmed is right too: the child may be killed after the add is in
            // the journal but before its count is printed. One fewer would be a confirmed add
            // lost.
            QVERIFY2(got == confirmed || got == confirmed + 1,
                     qPrintable(QString(u"%1 confirmed, %2 restored"_qs).arg(confirmed).arg(got)));
            // The restored adds are given up here, so that the session has nothing left to save.
            s.state.modified = false;
            s.state.closeRegister();
        }
    }
};

// Written out instead of using the QTest macro, because the program also serves as its own child.
// The roles are looked for first: a child that went on to the tests would start children of its
// own.
int main(int argc, char** argv)
{
    if (const QByteArray path = qgetenv("VERITAN_ADDING_CHILD"); !path.isEmpty()) {
        QCoreApplication app(argc, argv);
        // The path went into the environment in the local 8-bit encoding, so it is read back the
        // same way.
        return runAddingChild(QString::fromLocal8Bit(path));
    }
    if (const QByteArray path = qgetenv("VERITAN_EDITING_CHILD"); !path.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runEditingChild(QString::fromLocal8Bit(path));
    }
    QCoreApplication app(argc, argv);
    RegisterGuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_register_guard.moc"
