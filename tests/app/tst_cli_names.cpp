// The command line and the names it is given: any name a folder may hold is opened, saved and
// printed on one line; a name that is no text of the system's encoding, and a text file that
// is no register, are refused with a message instead of being taken for something else.
#include "io/Cp1251.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace veritan;
using namespace veritan::test;

namespace {

QByteArray registerBytes()
{
    return cp1251::encode(u"<Список выданных документов>"_qs) + "\r\n" +
           recordLine({u"R1"_qs, u"0"_qs, u"0"_qs, u"Петрова"_qs, u"Анна"_qs, u"Сергеевна"_qs,
                       u"1999"_qs, u"2004"_qs, u"30.06.2004"_qs, u"ВСГ"_qs, u"1234567"_qs, u"-"_qs,
                       u"Физика"_qs, QString(), u"Физик"_qs, u"1"_qs}) +
           "\r\n";
}

} // namespace

class CliNamesTest : public QObject
{
    Q_OBJECT

    TempApp m_app;

private Q_SLOTS:
    // Saved and printed whole: the printed name is one line, its control characters escaped.
    void namesAFolderMayHold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("before"); // arguments before the name
        QTest::addColumn<QString>("printed");
        QTest::newRow("beginning with a dash, after --")
            << u"-x.diplom"_qs << QStringList{u"save"_qs, u"--"_qs} << u"-x.diplom"_qs;
        QTest::newRow("with a line end") << u"a\nb.diplom"_qs << QStringList{u"save"_qs}
                                         << u"a\\nb.diplom"_qs;
        QTest::newRow("with a backslash and a tab")
            << u"a\\b\tc.diplom"_qs << QStringList{u"save"_qs} << u"a\\\\b\\tc.diplom"_qs;
        // The longest name a folder holds, less ".temp" for the copy of the old file: its
        // temporary needs a shorter name.
        const QString longest = QString(243, u'я').left(118) + u".diplom"_qs;
        QTest::newRow("near the longest name") << longest << QStringList{u"save"_qs} << longest;
    }
    void namesAFolderMayHold()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, before);
        QFETCH(QString, printed);
        QTemporaryDir work;
        writeBytes(work.filePath(name), registerBytes());
        const CliRun r = runCli(m_app.filesDir(), work.path(), before + QStringList{name});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, QDir(work.path()).filePath(printed) + u'\n');
        QCOMPARE(readBytes(work.filePath(name)), registerBytes());
        // Nothing but the register, its copy, its lock file and the duplicate report is left.
        QStringList left = QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::NoDotAndDotDot);
        for (const QString& kept : QStringList{name, name + u".temp"_qs, name + u".lock"_qs, u"Error.txt"_qs})
            left.removeAll(kept);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }

    // Its bytes would come back as other bytes: the file would be "not found", or another one.
    void nameThatIsNoText()
    {
        QTemporaryDir work;
        const QByteArray name("\xff\xfe.diplom");
        const QByteArray path = QFile::encodeName(work.path()) + '/' + name;
        // QTemporaryDir would look for it under its U+FFFD name, and leave the folder behind.
        const auto removeFile = qScopeGuard([&] { ::unlink(path.constData()); });
        FILE* f = std::fopen(path.constData(), "wb");
        QVERIFY(f);
        std::fwrite(registerBytes().constData(), 1, size_t(registerBytes().size()), f);
        std::fclose(f);
        QProcess shell;
        shell.setWorkingDirectory(work.path());
        shell.start(u"/bin/sh"_qs, {u"-c"_qs, u"exec \"$0\" --files \"$1\" open \"$(printf '\\377\\376.diplom')\""_qs,
                                    QStringLiteral(VERITAN_CLI), m_app.filesDir()});
        QVERIFY(shell.waitForFinished(60000));
        const QString err = QString::fromUtf8(shell.readAllStandardError());
        QCOMPARE(shell.exitCode(), 2);
        QVERIFY2(err.contains(u"не в кодировке системы"_qs), qPrintable(err));
    }

    // The current folder's name comes back as that of another folder (its invalid bytes as
    // U+FFFD): relative names would be read there, and Error.txt and the reports written there.
    void currentFolderNameThatIsNoText_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("relative"); // the register named relative to the current folder
        QTest::newRow("open of a register in it") << u"open"_qs << true;
        QTest::newRow("stats of a register elsewhere") << u"stats"_qs << false;
    }
    void currentFolderNameThatIsNoText()
    {
        QFETCH(QString, command);
        QFETCH(bool, relative);
        QTemporaryDir work;
        const QByteArray folder = QFile::encodeName(work.path()) + "/bad\xff";
        QVERIFY(::mkdir(folder.constData(), 0700) == 0);
        // QTemporaryDir would look for it under its U+FFFD name.
        const auto removeFolder = qScopeGuard([&] { ::rmdir(folder.constData()); });
        const QString lookalike = work.filePath(QFile::decodeName("bad\xff"));
        QVERIFY(QDir().mkdir(lookalike));
        writeBytes(lookalike + u"/r.diplom"_qs, registerBytes());
        writeBytes(work.filePath(u"r.diplom"_qs), registerBytes());
        const QString target = relative ? u"r.diplom"_qs : work.filePath(u"r.diplom"_qs);
        QProcess shell;
        shell.setWorkingDirectory(work.path());
        shell.start(u"/bin/sh"_qs, {u"-c"_qs, u"cd \"$(printf 'bad\\377')\" && exec \"$0\" --files \"$1\" \"$2\" \"$3\""_qs,
                                    QStringLiteral(VERITAN_CLI), m_app.filesDir(), command, target});
        QVERIFY(shell.waitForFinished(60000));
        const QString err = QString::fromUtf8(shell.readAllStandardError());
        QCOMPARE(shell.exitCode(), 1);
        QVERIFY2(err.contains(u"имя текущей папки"_qs) && err.contains(u"не в кодировке системы"_qs),
                 qPrintable(err));
        QCOMPARE(QDir(lookalike).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"r.diplom"_qs});
    }

    // A file of another kind opens as an empty register, its records unread; a save over it
    // would put an empty register in its place.
    void saveRefusesATextFileThatIsNoRegister_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refusal"); // empty: saved
        QTest::newRow("notes") << u"notes.txt"_qs << QByteArray("hello\r\nworld\r\n")
                               << u"это не реестр"_qs;
        QTest::newRow("an empty file") << u"notes.txt"_qs << QByteArray() << QString();
        QTest::newRow("a register without records under another name")
            << u"notes.txt"_qs << registerBytes().left(registerBytes().indexOf('\n') + 1)
            << QString();
        QTest::newRow("a register under another name")
            << u"notes.txt"_qs << registerBytes() << u"его записи не были прочитаны"_qs;
        QTest::newRow("a register without an extension")
            << u"register"_qs << registerBytes() << u"его записи не были прочитаны"_qs;
        QTest::newRow("the copy of a register") << u"r.diplom.temp"_qs << registerBytes()
                                                << u"его записи не были прочитаны"_qs;
    }
    void saveRefusesATextFileThatIsNoRegister()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        QTemporaryDir work;
        writeBytes(work.filePath(name), content);
        const CliRun r = runCli(m_app.filesDir(), work.path(), {u"save"_qs, name});
        if (refusal.isEmpty()) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            return;
        }
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(work.filePath(name)) && r.err.contains(refusal), qPrintable(r.err));
        QCOMPARE(readBytes(work.filePath(name)), content);
    }
};

QTEST_GUILESS_MAIN(CliNamesTest)
#include "tst_cli_names.moc"
