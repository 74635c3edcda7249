// A file written whole, both ways its temporary is made: unnamed, and named where the file system
// has no unnamed files. Either way the name gets the whole file or keeps what it held, nothing is
// written through a link, FIFO or folder, the file is as private as asked, and a temporary that a
// killed writer left behind is removed the next time that name is written, while a living
// writer's and everything else are left alone.
#include "io/GeneratedFile.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

namespace {

// Exercises GeneratedFile against real folders and judges it by what is left on disk: contents,
// permission bits and the full list of names. The two helpers take that picture before and after a
// write, so a stray temporary shows up as an extra name. Each data table runs its cases once with
// unnamed temporaries and once with named ones, through a static switch that cleanup sets back.
// One test drives openNew, write and then commit or cancelWriting by hand; the other calls
// writeGeneratedFile beside a leftover prepared in advance.
int modeOf(const QString& path)
{
    struct stat st = {};
    // lstat does not follow a link, so a link reports its own mode and not its target's. A name
    // that does not exist gives -1, which no real mode can equal.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Every name in the folder, sorted.
QStringList entries(const QString& dir)
{
    // Hidden is needed because the temporaries start with a dot, and System because a FIFO would
    // otherwise be left out of the list.
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class GeneratedFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each data row, even one that failed and returned early, so a row
    // with named temporaries cannot affect the next.
    void cleanup() { GeneratedFile::setUnnamedTemporaries(true); }

    void writtenWholeOrNotAtAll_data()
    {
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<QString>("before"); // what stands under the name
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("written");
        for (const bool unnamed : {true, false}) {
            const char* way = unnamed ? "unnamed" : "named";
            QTest::addRow("%s: new file", way) << unnamed << u"nothing"_s << false << true;
            QTest::addRow("%s: replaces a file", way) << unnamed << u"file"_s << false << true;
            // Cancelling is the one case that writes nothing and yet reports no error.
            QTest::addRow("%s: cancelled", way) << unnamed << u"file"_s << true << false;
            QTest::addRow("%s: link refused", way) << unnamed << u"link"_s << false << false;
            QTest::addRow("%s: FIFO refused", way) << unnamed << u"fifo"_s << false << false;
            QTest::addRow("%s: folder refused", way) << unnamed << u"folder"_s << false << false;
        }
    }
    void writtenWholeOrNotAtAll()
    {
        QFETCH(bool, unnamed);
        QFETCH(QString, before);
        QFETCH(bool, cancel);
        QFETCH(bool, written);
        GeneratedFile::setUnnamedTemporaries(unnamed);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Error.txt"_s);
        const QString victim = dir.filePath(u"victim"_s);
        writeBytes(victim, "victim");
        if (before == u"file") {
            writeBytes(path, "old");
            // The mode is set explicitly, so it does not depend on the umask under which the old
            // file was created.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        } else if (before == u"link") {
            QVERIFY(QFile::link(victim, path));
        } else if (before == u"fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (before == u"folder") {
            QVERIFY(QDir().mkpath(path));
        }
        // Taken once the scene is complete, so the victim and whatever stands under the name are
        // part of the list.
        const QStringList namesBefore = entries(dir.path());
        const int modeBefore = modeOf(path);

        // The mask applies to the whole process and decides the 0644 expected below, so it is
        // fixed here whatever the environment has, and put back as soon as the file is open.
        const mode_t umaskBefore = ::umask(022);
        GeneratedFile file(path, OutputMode());
        const QString opened = file.openNew();
        ::umask(umaskBefore);
        QString error = opened;
        if (opened.isEmpty()) {
            QCOMPARE(file.write("new content"), qint64(11));
            if (cancel)
                file.cancelWriting();
            else
                error = file.commit();
        }

        // A cancelled write leaves the error text empty, so an empty text alone does not mean that
        // the file was written.
        QCOMPARE(error.isEmpty(), written || cancel);
        if (!error.isEmpty())
            QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        // In the link case this is the file the link points to, so writing through the link would
        // show here.
        QCOMPARE(readBytes(victim), QByteArray("victim"));
        if (written) {
            QCOMPARE(readBytes(path), QByteArray("new content"));
            // A file it replaces narrows who may read it: the group reads, others do not.
            QCOMPARE(modeOf(path), before == u"file" ? 0640 : 0644);
            QStringList namesAfter = namesBefore;
            if (before == u"nothing")
                namesAfter.append(u"Error.txt"_s);
            namesAfter.sort();
            QCOMPARE(entries(dir.path()), namesAfter);
        } else {
            // A refused or cancelled write must leave the folder as it was, with no temporary in
            // it and the old entry keeping its mode.
            QCOMPARE(entries(dir.path()), namesBefore);
            QCOMPARE(modeOf(path), modeBefore);
            if (before == u"file")
                QCOMPARE(readBytes(path), QByteArray("old"));
        }
    }

    void staleTemporariesRemoved_data()
    {
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // "file", "locked", "folder", "link"
        QTest::addColumn<bool>("removed");
        // Leftovers have names whichever way the new temporary is made, so both ways must clear
        // them.
        for (const bool unnamed : {true, false}) {
            const char* way = unnamed ? "unnamed" : "named";
            QTest::addRow("%s: left by a killed writer", way)
                << unnamed << u".Export_uni.xml.veritan-Ab3xYz"_s << u"file"_s << true;
            QTest::addRow("%s: a living writer's", way)
                << unnamed << u".Export_uni.xml.veritan-Ab3xYz"_s << u"locked"_s << false;
            QTest::addRow("%s: a folder of that name", way)
                << unnamed << u".Export_uni.xml.veritan-Ab3xYz"_s << u"folder"_s << false;
            QTest::addRow("%s: a link of that name", way)
                << unnamed << u".Export_uni.xml.veritan-Ab3xYz"_s << u"link"_s << false;
            QTest::addRow("%s: another file's", way)
                << unnamed << u".Export_other.xml.veritan-Ab3xYz"_s << u"file"_s << false;
            // The suffix "Ab3xY" is one character shorter than the "Ab3xYz" of the rows above,
            // which is enough for the file to be left alone.
            QTest::addRow("%s: five letters", way)
                << unnamed << u".Export_uni.xml.veritan-Ab3xY"_s << u"file"_s << false;
            QTest::addRow("%s: a backup of the operator's", way)
                << unnamed << u".Export_uni.xml.backup"_s << u"file"_s << false;
        }
    }
    void staleTemporariesRemoved()
    {
        QFETCH(bool, unnamed);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        GeneratedFile::setUnnamedTemporaries(unnamed);
        QTemporaryDir dir;
        const QString left = dir.filePath(name);
        const QString victim = dir.filePath(u"victim"_s);
        writeBytes(victim, "victim");
        int holder = -1;
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(left));
        } else if (kind == u"link") {
            QVERIFY(QFile::link(victim, left));
        } else {
            writeBytes(left, "part of an export");
            if (kind == u"locked") {
                // A flock belongs to the open file description, not to the process. A second open
                // of the same file in this process therefore meets the lock, and the test can play
                // the living writer without starting another program.
                holder = ::open(QFile::encodeName(left).constData(), O_RDONLY | O_CLOEXEC);
                QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX) == 0);
            }
        }
        const QString path = dir.filePath(u"Export_uni.xml"_s);
        const QString error = writeGeneratedFile(path, "export", OutputMode());
        // The lock has to last through the write above. It is released before the checks, because
        // a failing one returns at once and would leave the descriptor open.
        if (holder >= 0)
            ::close(holder);
        QCOMPARE(error, QString());
        QCOMPARE(readBytes(path), QByteArray("export"));
        // exists() follows a link to its target, so isSymLink() is asked as well and a kept link
        // counts even if its target were gone.
        QCOMPARE(QFileInfo(left).exists() || QFileInfo(left).isSymLink(), !removed);
        QCOMPARE(readBytes(victim), QByteArray("victim"));
        // Nothing but the file, the victim and what was kept.
        QStringList expected{u"Export_uni.xml"_s, u"victim"_s};
        if (!removed)
            expected.append(name);
        expected.sort();
        // Comparing the whole folder also catches a temporary left by the write just made, not
        // only the prepared one.
        QCOMPARE(entries(dir.path()), expected);
    }
};

QTEST_GUILESS_MAIN(GeneratedFileTest)
#include "tst_generated_file.moc"
