// Where the reference files are: beside a portable program, or in the user's data folder of an
// installed one, filled from the installed samples without replacing what is there.
#include "reference/SettingsLocation.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

// Each row builds a throwaway tree with a program folder, installed samples and a user data
// folder, then asks SettingsLocation::forProgram which of them holds the reference files. The
// portable answer needs both a Files folder beside the program and a writable program folder; if
// either is lacking, the user's folder is expected. Each source writes its own marker text, so the
// content read back through path() shows which copy was used.
class SettingsLocationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chosenFolder_data()
    {
        QTest::addColumn<bool>("filesBeside");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("portable");
        QTest::newRow("portable copy") << true << true << true;
        QTest::newRow("installed: no Files beside") << false << true << false;
        QTest::newRow("installed: folder not writable") << true << false << false;
    }
    void chosenFolder()
    {
        QFETCH(bool, filesBeside);
        QFETCH(bool, writable);
        QFETCH(bool, portable);
        if (!writable && geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir root;
        const QString bin = root.filePath(u"bin"_s);
        const QString samples = root.filePath(u"share/veritan/Files"_s);
        const QString user = root.filePath(u"home/.local/share/veritan"_s);
        QVERIFY(QDir().mkpath(samples));
        // On disk the names carry the prefix VUZ, while the checks below ask path() for
        // "levels.xml" and "types.xml".
        writeBytes(samples + u"/VUZlevels.xml"_s, "installed levels");
        writeBytes(samples + u"/VUZtypes.xml"_s, "installed types");
        QVERIFY(QDir().mkpath(bin));
        if (filesBeside) {
            QVERIFY(QDir().mkpath(bin + u"/Files"_s));
            writeBytes(bin + u"/Files/VUZlevels.xml"_s, "portable levels");
        }
        // The user's own file is never replaced by a sample.
        QVERIFY(QDir().mkpath(user + u"/Files"_s));
        // Only the types file is placed here, so an installed row shows both outcomes: levels
        // filled in from the samples, types left alone.
        writeBytes(user + u"/Files/VUZtypes.xml"_s, "the user's types");
        if (!writable)
            QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner);

        const SettingsLocation location = SettingsLocation::forProgram(bin, user);
        // Write permission has to return before the checks: a failing QCOMPARE leaves the function
        // at once, and QTemporaryDir could not then delete what lies in a read-only folder.
        QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (portable) {
            QCOMPARE(location.filesDir(), bin + u"/Files"_s);
            QCOMPARE(location.appDir(), bin);
            QCOMPARE(readBytes(location.path(u"levels.xml"_s)), QByteArray("portable levels"));
            return;
        }
        QCOMPARE(location.filesDir(), user + u"/Files"_s);
        QCOMPARE(location.appDir(), user);
        QCOMPARE(readBytes(location.path(u"levels.xml"_s)), QByteArray("installed levels"));
        QCOMPARE(readBytes(location.path(u"types.xml"_s)), QByteArray("the user's types"));
        // The copy can be changed by its user although the installed samples are read-only.
        QVERIFY(QFileInfo(location.path(u"levels.xml"_s)).isWritable());
    }
};

QTEST_GUILESS_MAIN(SettingsLocationTest)
#include "tst_settings_location.moc"
