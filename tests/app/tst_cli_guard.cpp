// veritan-cli against files that are not what they seem and registers held by another writer:
// readers that meet a FIFO or a device refuse it at once, generated files are never written
// through what stands under their name, a held register is not written (nor when the holder's
// lock file is another user's, nor when something else stands under the lock's name), a save
// keeps another register it would replace.
#include "app/RegisterCommands.h"
#include "merge/TarvikFile.h"
#include "reference/SpecWorkbook.h"
#include "io/Cp1251.h"
#include "register/RegisterFile.h"
#include "register/RegisterLock.h"
#include "register/RegisterState.h"
#include "exchange/XmlExchange.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"
#include "support/OtherUser.h"
#include "support/SmallClassifiers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace veritan;
using namespace veritan::test;

namespace {

// Builds small registers in a scratch folder, puts a FIFO, a device link, a folder or a held lock
// in the way, runs the command-line program and checks the exit code, the message and the bytes
// left behind. The helpers here make record lines and whole register files in windows-1251, and
// plant() sets the obstacle. Every test starts from an empty work folder, because init() runs
// before each data row, while the reference files in m_app are shared by all of them. The obstacle
// has to stand before the program runs. A few tests call the readers, the export or the lock in
// this process instead.
QByteArray record(const QString& num, const QString& f = u"Иванов"_qs)
{
    // The number goes in twice, as the first field and as the document's number, so two records
    // made with the same num stand for one document and count as duplicates.
    return recordLine({num, u"0"_qs, u"0"_qs, f, u"Иван"_qs, u"Иванович"_qs, u"2001"_qs, u"2006"_qs,
                       u"30.06.2006"_qs, u"АБ"_qs, num, u"-"_qs, u"Правоведение"_qs, u"-"_qs,
                       u"Юрист"_qs, u"1"_qs});
}

QByteArray registerBytes(const QList<QByteArray>& records)
{
    // The heading line comes first, then each record, all ended by CR LF. An empty list gives a
    // register of the heading alone.
    QByteArray bytes = cp1251::encode(registerHeading()) + "\r\n";
    for (const QByteArray& l : records)
        bytes += l + "\r\n";
    return bytes;
}

// Puts something that is not a regular file under path.
void plant(const QString& kind, const QString& path, const QString& victim)
{
    // The victim matters to a link and is ignored by the other kinds. A kind not listed here
    // plants nothing and reports nothing, so a new data row needs its branch. A failed QVERIFY
    // marks the test as failed but returns from this helper alone, and the caller goes on.
    if (kind == u"link")
        QVERIFY(QFile::link(victim, path));
    else if (kind == u"fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (kind == u"folder")
        QVERIFY(QDir().mkpath(path));
    else if (kind == u"zero")
        QVERIFY(QFile::link(u"/dev/zero"_qs, path));
}

} // namespace

class CliGuardTest : public QObject
{
    Q_OBJECT

    TempApp m_app;
    // One folder for the whole object, emptied between rows, so its path stays the same from test
    // to test.
    QTemporaryDir m_work;

    CliRun run(const QStringList& args, const QString& filesDir = {})
    {
        // The program runs with the work folder as its current folder, which is where Error.txt is
        // expected. An empty filesDir stands for the complete reference set.
        return runCli(filesDir.isEmpty() ? m_app.filesDir() : filesDir, m_work.path(), args);
    }
    QString work(const QString& name) const { return m_work.filePath(name); }

private Q_SLOTS:
    void init()
    {
        // Removal takes a planted link itself and does not follow it, so /dev/zero and the like
        // are left alone. The folder is made again at once because m_work keeps handing out the
        // same path.
        QDir(m_work.path()).removeRecursively();
        QDir().mkpath(m_work.path());
    }

    void referenceFileThatIsNoFileRefusedAtStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("institutions are a FIFO") << u"VUZSchools.xml"_qs << u"fifo"_qs << 1;
        QTest::newRow("levels linked to /dev/zero") << u"VUZlevels.xml"_qs << u"zero"_qs << 1;
        QTest::newRow("document types are a folder") << u"VUZtypes.xml"_qs << u"folder"_qs << 1;
    }
    void referenceFileThatIsNoFileRefusedAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QTemporaryDir files;
        // A full copy is spoiled rather than m_app's own folder, which later tests still need.
        // With the other files intact, the planted one is the sole cause of a refusal.
        for (const QString& name : QDir(m_app.filesDir()).entryList(QDir::Files))
            QVERIFY(QFile::copy(QDir(m_app.filesDir()).filePath(name), files.filePath(name)));
        // The real file has to go first: neither a link, a FIFO nor a folder can be made under a
        // name already taken.
        QFile::remove(files.filePath(file));
        plant(kind, files.filePath(file), {});
        // The register itself is sound, so exit code 1 can't come from it.
        writeBytes(work(u"uni.diplom"_qs), registerBytes({record(u"1"_qs)}));
        const CliRun r = run({u"open"_qs, work(u"uni.diplom"_qs)}, files.path());
        QCOMPARE(r.exitCode, exitCode);
        // The message must name the reference file, which tells this refusal from an error about
        // the register.
        QVERIFY2(r.err.contains(file), qPrintable(r.err));
    }

    void readersRefuseWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << u"fifo"_qs;
        QTest::newRow("link to /dev/zero") << u"zero"_qs;
    }
    // Opening a FIFO for reading waits for a writer, and /dev/zero never ends, so a reader that
    // just opened and read would hang here or fill memory instead of failing a check.
    void readersRefuseWhatIsNoFile()
    {
        QFETCH(QString, kind);
        plant(kind, work(u"uni.xml"_qs), {});
        const CliRun open = run({u"open"_qs, work(u"uni.xml"_qs)});
        QCOMPARE(open.exitCode, 1);
        QVERIFY2(open.err.contains(QDir::toNativeSeparators(work(u"uni.xml"_qs))),
                 qPrintable(open.err));

        plant(kind, work(u"old.tarvik"_qs), {});
        // Called in this process; the returned text is the error and must name the file.
        const QString tarvik =
            TarvikFile().read(work(u"old.tarvik"_qs), TarvikFile::EmptyRecordLines::Skipped);
        QVERIFY2(tarvik.contains(u"old.tarvik"_qs), qPrintable(tarvik));

        plant(kind, work(u"spec.xls"_qs), {});
        // The path ends in spec.xls while the second argument is VUZspec.xls. The check looks for
        // the longer name, so an error built from the path would not pass.
        const SpecWorkbook book = readSpecWorkbook(work(u"spec.xls"_qs), u"VUZspec.xls"_qs);
        QVERIFY2(!book.ok() && book.error.contains(u"VUZspec.xls"_qs), qPrintable(book.error));
    }

    // A name of another kind opens as an empty register when it is a file, and is refused
    // for what it is when it is none: it is there, not "not found".
    void otherNameThatIsNoFileRefusedForWhatItIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what");
        QTest::newRow("FIFO") << u"fifo"_qs << u"это канал (FIFO), а не файл"_qs;
        QTest::newRow("link to /dev/zero") << u"zero"_qs << u"это устройство, а не файл"_qs;
        QTest::newRow("folder") << u"folder"_qs << u"это папка, а не файл"_qs;
    }
    void otherNameThatIsNoFileRefusedForWhatItIs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, what);
        plant(kind, work(u"notes"_qs), {});
        const CliRun open = run({u"open"_qs, work(u"notes"_qs)});
        QCOMPARE(open.exitCode, 1);
        // Both halves are needed: the path says which name was refused, and the kind of thing
        // found there shows that it was seen and not reported as missing.
        QVERIFY2(open.err.contains(QDir::toNativeSeparators(work(u"notes"_qs))) &&
                     open.err.contains(what),
                 qPrintable(open.err));
    }

    void elementsNestedInFieldRefusedWithPlace()
    {
        // Deep enough to overflow the stack of a reader that recurses once per level.
        constexpr int Depth = 200000;
        // The place expected below is counted from this text. The F element opens on the fourth
        // line, after four spaces, and takes columns 5 to 7; the first b tag takes columns 8 to
        // 10. Changing the indentation or the line ends here moves the expected line and column.
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n"
                         "  <diplom RegNum=\"1\">\r\n    <F>";
        for (int i = 0; i < Depth; ++i)
            xml += "<b>";
        for (int i = 0; i < Depth; ++i)
            xml += "</b>";
        xml += "</F>\r\n  </diplom>\r\n</diploms>\r\n";
        writeBytes(work(u"deep.xml"_qs), xml);
        const CliRun r = run({u"open"_qs, work(u"deep.xml"_qs)});
        QCOMPARE(r.exitCode, 1);
        // Column 10 is the closing bracket of the first b tag, so the refusal comes at the first
        // nested element and not after the deepest one. The message is cut to 400 characters to
        // keep a failure readable.
        QVERIFY2(r.err.contains(u"строка 4, столбец 10"_qs) && r.err.contains(u"элемент b"_qs),
                 qPrintable(r.err.left(400)));
    }

    void exportRefusesLineBreaksInFields_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("CR") << QByteArray("Ива\rнов");
        QTest::newRow("LF") << QByteArray("Ива\nнов");
    }
    void exportRefusesLineBreaksInFields()
    {
        QFETCH(QByteArray, text);
        // The state is built in memory, so the line break is sure to sit inside a field, whatever
        // reading a register file would make of it.
        RegisterState state;
        state.fileName = work(u"uni.diplom"_qs);
        state.records = {record(u"1"_qs), record(u"2"_qs)};
        // Record index 1 is split, its surname replaced and the line joined again with the same
        // separator. Record 1 stays sound, which lets the message prove that it found the right
        // record.
        QList<QByteArray> f = state.records[1].split(char(FieldSeparator));
        f[Surname] = cp1251::encode(QString::fromUtf8(text));
        state.records[1] = f.join(char(FieldSeparator));
        QString error;
        const Classifiers classifiers = smallClassifiers();
        QVERIFY(exportToXml(state, classifiers, &error).isEmpty());
        // Records are counted from 1 in the message, so index 1 is reported as record 2, with the
        // field under its XML name F.
        QVERIFY2(error.contains(u"запись 2, поле F"_qs), qPrintable(error));
        QVERIFY(!QFileInfo::exists(work(u"Export_uni.xml"_qs)));
    }

    void generatedFileNeverWrittenThroughItsName_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        // Three kinds for each of four commands give 12 rows. Each name is the one the command
        // derives itself: uni.diplom is exported to Export_uni.xml, and the merge result res
        // becomes res.diplom.
        for (const char* kind : {"link", "fifo", "folder"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::addRow("export, %s", kind) << u"export"_qs << u"Export_uni.xml"_qs << k;
            QTest::addRow("statistics, %s", kind)
                << u"stats"_qs << u"Сводная информация по uni.diplom.txt"_qs << k;
            QTest::addRow("merge result, %s", kind) << u"merge"_qs << u"res.diplom"_qs << k;
            QTest::addRow("Error.txt, %s", kind) << u"open"_qs << u"Error.txt"_qs << k;
        }
    }
    void generatedFileNeverWrittenThroughItsName()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        // Two records of one document: the open writes its duplicate report.
        writeBytes(work(u"uni.diplom"_qs),
                   registerBytes({record(u"1"_qs), record(u"2"_qs), record(u"2"_qs)}));
        writeBytes(work(u"b.diplom"_qs), registerBytes({record(u"7"_qs)}));
        writeBytes(work(u"c.diplom"_qs), registerBytes({record(u"8"_qs)}));
        const QString victim = work(u"victim.txt"_qs);
        writeBytes(victim, "keep me");
        // Planted after the inputs are written and before the run, so the program finds its output
        // name already taken.
        plant(kind, work(name), victim);
        const QStringList args =
            command == u"merge"
                ? QStringList{command, u"res"_qs, work(u"b.diplom"_qs), work(u"c.diplom"_qs)}
                : QStringList{command, work(u"uni.diplom"_qs)};
        const CliRun r = run(args);
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(work(name))), qPrintable(r.err));
        // The open itself succeeds, but a script must not take the missing report for written.
        QCOMPARE(r.exitCode, 1);
        // Unchanged bytes show that nothing was written through the link. The next check is for
        // the other mistake, a link or folder replaced by a new file.
        QCOMPARE(readBytes(victim), QByteArray("keep me"));
        const QFileInfo left(work(name));
        QVERIFY(kind == u"link"     ? left.isSymLink()
                : kind == u"folder" ? left.isDir()
                                    : !left.isFile());
        // Nothing else is left beside it: no temporary file.
        const QStringList hidden = QDir(m_work.path()).entryList(QDir::Files | QDir::Hidden);
        // The list holds visible files as well as hidden ones; a leading dot is what marks a
        // leftover temporary.
        for (const QString& f : hidden)
            QVERIFY2(!f.startsWith(u'.'), qPrintable(f));
    }

    void reportOfAnEarlierRunThatCannotGoFailsTheCommand()
    {
        // No duplicates: the open removes the Error.txt of an earlier run, which here is a
        // folder that cannot be removed as a file.
        writeBytes(work(u"uni.diplom"_qs), registerBytes({record(u"1"_qs), record(u"2"_qs)}));
        // The inner folder keeps Error.txt from being empty, so removing it as an empty folder
        // would fail as well.
        QVERIFY(QDir(m_work.path()).mkpath(u"Error.txt/inside"_qs));
        const CliRun r = run({u"open"_qs, work(u"uni.diplom"_qs)});
        QCOMPARE(r.exitCode, 1);
        // The count is still printed: the register was read, and the exit code and the error
        // stream alone tell of the old report.
        QCOMPARE(r.out, u"Записей: 2\n"_qs);
        QVERIFY2(r.err.contains(u"Не удалось удалить файл \""_qs +
                                QDir::toNativeSeparators(work(u"Error.txt"_qs))),
                 qPrintable(r.err));
        QVERIFY(QFileInfo(work(u"Error.txt/inside"_qs)).isDir());
    }

    void heldRegisterNotWritten()
    {
        const QString path = work(u"uni.diplom"_qs);
        const QByteArray bytes = registerBytes({record(u"1"_qs)});
        writeBytes(path, bytes);
        // Import takes no register name. It derives uni.diplom from uni.tarvik, which is why this
        // file shares the base name of the held register.
        writeBytes(work(u"uni.tarvik"_qs), "~\r\n");
        // The lock is held by this test process and must live to the end of the test. If held went
        // out of scope earlier, the commands below would find the register free.
        const RegisterLock::Attempt held = RegisterLock::acquire(path);
        QVERIFY(held.lock);
        // The message must name the process holding the lock, and that is the test itself, hence
        // its own pid.
        const QString holder = u"процесс "_qs + QString::number(::getpid());
        for (const QStringList& args :
             {QStringList{u"save"_qs, path}, QStringList{u"import"_qs, work(u"uni.tarvik"_qs)}}) {
            const CliRun r = run(args);
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(QDir::toNativeSeparators(path)) && r.err.contains(holder),
                     qPrintable(r.err));
            QCOMPARE(readBytes(path), bytes);
        }
        // Holding the register stops writers alone; commands that read it still succeed.
        for (const char* reading : {"open", "export", "stats"})
            QCOMPARE(run({QString::fromLatin1(reading), path}).exitCode, 0);
        // The merge into a held result is refused too.
        writeBytes(work(u"a.diplom"_qs), registerBytes({record(u"5"_qs)}));
        const CliRun merge =
            run({u"merge"_qs, u"uni"_qs, work(u"a.diplom"_qs), work(u"a.diplom"_qs)});
        QCOMPARE(merge.exitCode, 1);
        QVERIFY2(merge.err.contains(holder), qPrintable(merge.err));
        QCOMPARE(readBytes(path), bytes);
    }

    // The arguments of a writing command whose register is work/uni.diplom.
    QStringList writing(const QString& command)
    {
        // Each command reaches uni.diplom its own way: import through the base name of uni.tarvik,
        // merge through the result name uni, and others by the path itself. The sources are
        // written here, but uni.diplom is left to the caller. Qt Test does not run this as a test,
        // since it takes an argument and returns a value.
        writeBytes(work(u"uni.tarvik"_qs), "~\r\n");
        writeBytes(work(u"a.diplom"_qs), registerBytes({record(u"5"_qs)}));
        writeBytes(work(u"b.diplom"_qs), registerBytes({record(u"6"_qs)}));
        if (command == u"import")
            return {command, work(u"uni.tarvik"_qs)};
        if (command == u"merge")
            return {command, u"uni"_qs, work(u"a.diplom"_qs), work(u"b.diplom"_qs)};
        return {command, work(u"uni.diplom"_qs)};
    }

    void lockNameTakenByNoFileRefusesWriting_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what");
        const QList<std::pair<const char*, QString>> kinds{
            {"folder", u"папка"_qs},
            {"link", u"символическая ссылка"_qs},
            {"dangling link", u"символическая ссылка"_qs},
            {"fifo", u"канал"_qs}};
        // Three commands by four kinds, 12 rows. Both sorts of link expect the same wording,
        // whether or not the target exists.
        for (const char* command : {"save", "import", "merge"})
            for (const auto& [kind, what] : kinds)
                QTest::addRow("%s, %s", command, kind)
                    << QString::fromLatin1(command) << QString::fromLatin1(kind) << what;
    }
    void lockNameTakenByNoFileRefusesWriting()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(QString, what);
        const QString path = work(u"uni.diplom"_qs);
        const QByteArray bytes = registerBytes({record(u"1"_qs)});
        writeBytes(path, bytes);
        // The name is asked of RegisterLock instead of spelled out, so the obstacle stands exactly
        // where the program will look.
        const QString lockFile = RegisterLock::lockPathFor(path);
        const QString victim = work(u"victim.txt"_qs);
        writeBytes(victim, "keep me");
        // plant() knows no "dangling link", so that kind is turned into a plain link whose target,
        // work/nothing, is never created. An opener that followed it could create the target and
        // take the lock there.
        plant(kind == u"dangling link" ? u"link"_qs : kind, lockFile,
              kind == u"dangling link" ? work(u"nothing"_qs) : victim);

        const CliRun r = run(writing(command));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(lockFile)) && r.err.contains(what) &&
                     r.err.contains(QDir::toNativeSeparators(path)),
                 qPrintable(r.err));
        QCOMPARE(readBytes(path), bytes);
        QCOMPARE(readBytes(victim), QByteArray("keep me"));
        const QFileInfo left(lockFile);
        // A dangling link counts as not existing, so links are tested with isSymLink(). The FIFO
        // needs exists() too, since a removed one would also be "not a file".
        QVERIFY(kind.endsWith(u"link") ? left.isSymLink()
                : kind == u"folder"    ? left.isDir()
                                       : left.exists() && !left.isFile());
    }

    void anotherUsersLockIsSeen_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("holderAlive");
        QTest::newRow("save, held") << u"save"_qs << true;
        QTest::newRow("import, held") << u"import"_qs << true;
        QTest::newRow("merge result, held") << u"merge"_qs << true;
        QTest::newRow("save, lock file left by a writer that ended") << u"save"_qs << false;
    }
    void anotherUsersLockIsSeen()
    {
        QFETCH(QString, command);
        QFETCH(bool, holderAlive);
        // Running as another user is not possible everywhere. A non-empty reason skips the row
        // instead of failing it.
        if (const QString why = otherUserUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString path = work(u"uni.diplom"_qs);
        const QByteArray bytes = registerBytes({record(u"1"_qs)});
        writeBytes(path, bytes);
        // Both users may write the register; the first one's lock file only the first (as an
        // earlier version made it, or one left by a writer that ended).
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        const QString lockFile = RegisterLock::lockPathFor(path);
        // Declared outside the branch so that the lock outlives it and is still held while the
        // other user's command runs.
        std::shared_ptr<RegisterLock> held;
        if (holderAlive) {
            held = RegisterLock::acquire(path).lock;
            QVERIFY(held);
        } else {
            // A lock file with text in it but no holder. What is written there must not be enough
            // to refuse the save.
            writeBytes(lockFile, "alice\nother-host\n4242\n");
        }
        QVERIFY(keepFromOtherUser(lockFile));
        QVERIFY(openToOtherUser(m_work.path(), true) && openToOtherUser(m_app.appDir(), false) &&
                openToOtherUser(m_app.filesDir(), false));

        // Started directly and not through run(), which has no way to change the user; so --files
        // is passed by hand, ahead of the command.
        const OtherUserRun r =
            runAsOtherUser(m_work.path(), QStringLiteral(VERITAN_CLI),
                           QStringList{u"--files"_qs, m_app.filesDir()} + writing(command));
        if (!holderAlive) {
            // Nobody holds it: the lock file is taken over, and goes with the command.
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            // Saving an unchanged register gives the same bytes, so this shows that nothing was
            // lost. That the save ran is told by the exit code.
            QCOMPARE(readBytes(path), bytes);
            QVERIFY(!QFileInfo::exists(lockFile));
            return;
        }
        QCOMPARE(r.exitCode, 1);
        const QString holder = u"процесс "_qs + QString::number(::getpid());
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(path)) && r.err.contains(holder),
                 qPrintable(r.err));
        QCOMPARE(readBytes(path), bytes);
    }

    void saveOverAnotherRegisterWithItsCopyRefused()
    {
        const QByteArray other = registerBytes({record(u"9"_qs)});
        writeBytes(work(u"uni.diplom"_qs), other);
        // A copy from an earlier save is in place too. It has to survive, so the refusal must come
        // before the old register is copied over it.
        writeBytes(work(u"uni.diplom.temp"_qs), "older");
        writeBytes(work(u"uni.2009.xml"_qs),
                   "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n</diploms>");
        // The base name ends at the first dot here: uni.2009.xml is saved to uni.diplom, which
        // holds a different register. The source is valid XML without records, so the clash of
        // names is what gets refused.
        const CliRun r = run({u"save"_qs, work(u"uni.2009.xml"_qs)});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(work(u"uni.diplom"_qs))),
                 qPrintable(r.err));
        QCOMPARE(readBytes(work(u"uni.diplom"_qs)), other);
        QCOMPARE(readBytes(work(u"uni.diplom.temp"_qs)), QByteArray("older"));
    }
};

// A core application is enough, as the tests open no window and need no display.
QTEST_GUILESS_MAIN(CliGuardTest)
#include "tst_cli_guard.moc"
