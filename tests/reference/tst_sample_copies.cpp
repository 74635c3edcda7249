// The user's copies of the installed samples: recorded when copied, offered for replacement by
// newer samples only while the user never changed them, and asked about once.
#include "reference/SampleCopies.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

namespace {

// An installed program (bin/ without Files, share/veritan/Files) and a user's data folder.
class InstalledProgram
{
public:
    InstalledProgram()
    {
        QDir().mkpath(bin());
        QDir().mkpath(samples());
    }
    QString bin() const { return m_root.filePath(u"usr/bin"_s); }
    QString samples() const { return m_root.filePath(u"usr/share/veritan/Files"_s); }
    QString user() const { return m_root.filePath(u"home/.local/share/veritan"_s); }
    QString copy(const QString& name) const { return user() + u"/Files/"_s + name; }
    void install(const QString& name, const QByteArray& content) const
    {
        writeBytes(samples() + u'/' + name, content);
    }
    // What a start of the program does with the folders.
    SettingsLocation start() const { return SettingsLocation::forProgram(bin(), user()); }

private:
    QTemporaryDir m_root;
};

} // namespace

class SampleCopiesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesAreRecorded()
    {
        InstalledProgram program;
        program.install(u"VUZlevels.xml"_s, "levels 1");
        program.install(u"Инструкция.doc"_s, "manual 1");
        const SettingsLocation location = program.start();
        QCOMPARE(location.samplesDir(), program.samples());
        QCOMPARE(readBytes(program.copy(u"Инструкция.doc"_s)), QByteArray("manual 1"));
        const SampleManifest manifest = SampleManifest::read(location.sampleManifestPath());
        QCOMPARE(manifest.entries.keys(), (QStringList{u"VUZlevels.xml"_s, u"Инструкция.doc"_s}));
        QCOMPARE(manifest.entries.value(u"VUZlevels.xml"_s).copied,
                 QCryptographicHash::hash("levels 1", QCryptographicHash::Sha256).toHex());
        QVERIFY(manifest.entries.value(u"VUZlevels.xml"_s).declined.isEmpty());
        // What was just copied is not newer than itself.
        QCOMPARE(SampleCopies(location).newerSamples(), QStringList());
        QCOMPARE(newerSamplesNote(location), QString());
        // The manifest reads back as written.
        QCOMPARE(SampleManifest::read(location.sampleManifestPath()).text(), manifest.text());
    }

    // One sample under the user's copy, through one upgrade of the installed package.
    void upgrade_data()
    {
        QTest::addColumn<QByteArray>("oldCopy");  // empty: copied by this program from "old"
        QTest::addColumn<QByteArray>("userEdit"); // what the user wrote over the copy, if anything
        QTest::addColumn<QByteArray>("newSample");
        QTest::addColumn<bool>("offered");
        QTest::newRow("newer sample, copy untouched")
            << QByteArray() << QByteArray() << QByteArray("new") << true;
        QTest::newRow("newer sample, copy changed by the user")
            << QByteArray() << QByteArray("mine") << QByteArray("new") << false;
        QTest::newRow("the user wrote what the new sample holds")
            << QByteArray() << QByteArray("new") << QByteArray("new") << false;
        QTest::newRow("same sample again")
            << QByteArray() << QByteArray() << QByteArray("old") << false;
        // A copy left by a program that kept no manifest: only one equal to its sample is known
        // to be unchanged.
        QTest::newRow("copy before the manifest, equal to its sample")
            << QByteArray("old") << QByteArray() << QByteArray("new") << true;
        QTest::newRow("copy before the manifest, different from its sample")
            << QByteArray("older") << QByteArray() << QByteArray("new") << false;
    }
    void upgrade()
    {
        QFETCH(QByteArray, oldCopy);
        QFETCH(QByteArray, userEdit);
        QFETCH(QByteArray, newSample);
        QFETCH(bool, offered);
        InstalledProgram program;
        program.install(u"VUZtypes.xml"_s, "old");
        if (!oldCopy.isEmpty()) {
            QVERIFY(QDir().mkpath(program.user() + u"/Files"_s));
            writeBytes(program.copy(u"VUZtypes.xml"_s), oldCopy);
        }
        program.start();
        if (!userEdit.isEmpty())
            writeBytes(program.copy(u"VUZtypes.xml"_s), userEdit);
        const QByteArray before = readBytes(program.copy(u"VUZtypes.xml"_s));
        program.install(u"VUZtypes.xml"_s, newSample);

        const SettingsLocation location = program.start();
        SampleCopies copies(location);
        QCOMPARE(copies.newerSamples(), offered ? QStringList{u"VUZtypes.xml"_s} : QStringList());
        QCOMPARE(newerSamplesNote(location).contains(u"VUZtypes.xml"_s), offered);
        // Taking what was not offered changes nothing: a file the user changed stays.
        QCOMPARE(copies.take({u"VUZtypes.xml"_s}), QString());
        QCOMPARE(readBytes(program.copy(u"VUZtypes.xml"_s)), offered ? newSample : before);
        QCOMPARE(copies.newerSamples(), QStringList());
        if (offered)
            QVERIFY(QFileInfo(program.copy(u"VUZtypes.xml"_s)).isWritable());
    }

    void askedOnce_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void askedOnce()
    {
        QFETCH(bool, answer);
        InstalledProgram program;
        program.install(u"VUZlevels.xml"_s, "levels 1");
        program.install(u"VUZtypes.xml"_s, "types 1");
        program.start();
        program.install(u"VUZlevels.xml"_s, "levels 2");
        program.install(u"VUZtypes.xml"_s, "types 2");

        ScriptedOperator op;
        op.confirmAnswers.enqueue(answer);
        offerNewerSamples(program.start(), op);
        QCOMPARE(op.questions.size(), 1);
        QVERIFY(op.questions.first().contains(u"VUZlevels.xml\n\rVUZtypes.xml"_s));
        QVERIFY(op.questions.first().contains(QDir::toNativeSeparators(program.user())));
        QCOMPARE(op.messages, QStringList());
        QCOMPARE(readBytes(program.copy(u"VUZlevels.xml"_s)),
                 answer ? QByteArray("levels 2") : QByteArray("levels 1"));
        QCOMPARE(readBytes(program.copy(u"VUZtypes.xml"_s)),
                 answer ? QByteArray("types 2") : QByteArray("types 1"));

        // The next start asks nothing: taken or declined, these samples were answered.
        offerNewerSamples(program.start(), op);
        QCOMPARE(op.questions.size(), 1);
        QCOMPARE(newerSamplesNote(program.start()), QString());

        // A later package with yet another sample asks again, about that file alone.
        program.install(u"VUZtypes.xml"_s, "types 3");
        op.confirmAnswers.enqueue(true);
        offerNewerSamples(program.start(), op);
        QCOMPARE(op.questions.size(), 2);
        QVERIFY(!op.questions.last().contains(u"VUZlevels.xml"_s));
        QCOMPARE(readBytes(program.copy(u"VUZtypes.xml"_s)), QByteArray("types 3"));
    }

    // The user edits the copy while the question is open: the edit stays.
    void editedAfterTheQuestion()
    {
        InstalledProgram program;
        program.install(u"VUZSchools.xml"_s, "schools 1");
        program.start();
        program.install(u"VUZSchools.xml"_s, "schools 2");
        SampleCopies copies(program.start());
        const QStringList newer = copies.newerSamples();
        QCOMPARE(newer, QStringList{u"VUZSchools.xml"_s});
        writeBytes(program.copy(u"VUZSchools.xml"_s), "edited meanwhile");
        QCOMPARE(copies.take(newer), QString());
        QCOMPARE(readBytes(program.copy(u"VUZSchools.xml"_s)), QByteArray("edited meanwhile"));
    }

    // A manifest broken by hand offers nothing it cannot read, and is not a reason to replace.
    void damagedManifest()
    {
        InstalledProgram program;
        program.install(u"VUZlevels.xml"_s, "levels 1");
        program.install(u"VUZtypes.xml"_s, "types 1");
        const SettingsLocation first = program.start();
        QByteArray text = readBytes(first.sampleManifestPath());
        text.replace("\tVUZtypes.xml", "");
        text += "not a line\n\t\t\nzz\t-\tVUZspec.xml\n";
        writeBytes(first.sampleManifestPath(), text);
        program.install(u"VUZlevels.xml"_s, "levels 2");
        program.install(u"VUZtypes.xml"_s, "types 2");
        const SettingsLocation location = program.start();
        QCOMPARE(SampleCopies(location).newerSamples(), QStringList{u"VUZlevels.xml"_s});
        QCOMPARE(SampleManifest::read(location.sampleManifestPath()).entries.keys(),
                 QStringList{u"VUZlevels.xml"_s});
    }

    // A portable copy or a folder named by the user has no installed samples to offer.
    void noSamplesNoOffer()
    {
        TempApp app;
        ScriptedOperator op;
        offerNewerSamples(app.location(), op);
        QCOMPARE(op.questions, QStringList());
        QCOMPARE(newerSamplesNote(app.location()), QString());
    }
};

QTEST_GUILESS_MAIN(SampleCopiesTest)
#include "tst_sample_copies.moc"
