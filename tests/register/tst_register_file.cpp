// The register file: which lines are records, line ends, long lines, every byte value kept
// through open and save, the ".temp" copy and a save that cannot be written.
#undef QT_NO_CAST_FROM_ASCII

#include "core/Parallel.h"
#include "io/Cp1251.h"
#include "register/RegisterFile.h"
#include "support/FileSizeLimit.h"
#include "support/Fixtures.h"
#include "support/RegisterSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray heading()
{
    return cp1251::encode(registerHeading()) + "\r\n";
}

// Every byte value that a field can hold: all but the line ends and the field separator.
QByteArray everyFieldByte()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '\n' && b != '\r' && b != FieldSeparator)
            bytes.append(char(b));
    return bytes;
}

} // namespace

class RegisterFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("heading and CR LF records") << heading() + "a\r\nb\r\n"
                                                   << QList<QByteArray>{"a", "b"};
        QTest::newRow("blank lines and lines beginning with < anywhere")
            << "\r\n<x>\r\na\r\n\r\n<\r\n\n<Список>b\r\nb<c\r\n\r\n"_ba
            << QList<QByteArray>{"a", "b<c"};
        QTest::newRow("LF line ends") << "<h>\na\nb\n"_ba << QList<QByteArray>{"a", "b"};
        QTest::newRow("NUL bytes stay in the line")
            << QByteArray("b\0c\r\n\0\r\n", 8)
            << QList<QByteArray>{QByteArray("b\0c", 3), QByteArray(1, '\0')};
        QTest::newRow("CR line ends")
            << heading().chopped(1) + "a\rb\r"_ba << QList<QByteArray>{"a", "b"};
        QTest::newRow("CR, LF and CR LF mixed")
            << "<h>\ra\nb\r\nc\r\r\nd\n\re"_ba << QList<QByteArray>{"a", "b", "c", "d", "e"};
        QTest::newRow("a byte-order mark before the heading")
            << "\xEF\xBB\xBF"_ba + heading() + "a\r\n"
            << QList<QByteArray>{"a"};
        QTest::newRow("a byte-order mark before a record") << "\xEF\xBB\xBF"
                                                              "a\r\n\xEF\xBB\xBF"
                                                              "b\r\n"_ba
                                                           << QList<QByteArray>{"a", "\xEF\xBB\xBF"
                                                                                     "b"_ba};
        QTest::newRow("a last line without line end") << "a\r\nb"_ba << QList<QByteArray>{"a", "b"};
        QTest::newRow("a blank is no empty line") << " \r\n"_ba << QList<QByteArray>{" "};
        QTest::newRow("an empty file") << QByteArray() << QList<QByteArray>{};
        QTest::newRow("only the heading") << heading() << QList<QByteArray>{};
    }
    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, lines);
        const QString path = m_dir.filePath("read.diplom");
        writeBytes(path, bytes);
        // Each piece of the file is cut into lines as it is read: pieces of a few bytes put a
        // piece boundary at every place of a line, a CR LF and a byte-order mark.
        for (const int pieceBytes : {0, 1, 2, 3, 5}) {
            const ParallelScope scope(4, pieceBytes);
            const ReadRegisterResult r = readRegisterFile(path);
            QCOMPARE(r.error, QString());
            QCOMPARE(r.lines, lines);
        }
    }

    // The file is read in blocks of 4 MiB: lines longer than a block, and a CR LF split by a
    // block boundary, come back whole.
    void readLinesAcrossBlocks()
    {
        constexpr qsizetype Block = 4 << 20;
        const QByteArray longLine(Block + Block / 2, 'x');
        const QByteArray toBoundary(Block - qsizetype(longLine.size() + 2) % Block - 1, 'y');
        QByteArray bytes = longLine + "\r\n" + toBoundary + "\r\n" + "z";
        QCOMPARE((longLine.size() + 2 + toBoundary.size()) % Block, Block - 1); // CR ends a block
        const QString path = m_dir.filePath("long.diplom");
        writeBytes(path, bytes);
        const ReadRegisterResult r = readRegisterFile(path);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.lines.size(), 3);
        QVERIFY(r.lines.at(0) == longLine);
        QVERIFY(r.lines.at(1) == toBoundary);
        QCOMPARE(r.lines.at(2), "z"_ba);
    }

    // A file whose record fields stand only in lines that begin with "<" is refused by name
    // rather than read as an empty register, which a save would write over the records.
    void recordTextInSkippedLinesOnly()
    {
        const QString path = m_dir.filePath("hidden.diplom");
        writeBytes(path, heading() + "<" + recordLine({"1", "0", "0", "Иванов"}) + "\r\n");
        const ReadRegisterResult r = readRegisterFile(path);
        QVERIFY(r.lines.isEmpty());
        QVERIFY2(r.error.contains("hidden.diplom") && r.error.contains("не открыт"),
                 qPrintable(r.error));
        // One record line among such lines is enough.
        writeBytes(path, heading() + "<\x0F\r\n" + "a\r\n");
        QCOMPARE(readRegisterFile(path).lines, QList<QByteArray>{"a"});
    }

    // A register with foreign line ends or a byte-order mark opens with all its records, and a
    // save writes them back with CR LF and no mark.
    void foreignLineEndsSurviveASave_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("ending");
        QTest::newRow("CR") << QByteArray() << "\r"_ba;
        QTest::newRow("LF") << QByteArray() << "\n"_ba;
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF"_ba
                                         << "\r\n"_ba;
    }
    void foreignLineEndsSurviveASave()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, ending);
        RegisterSession s;
        const QByteArray a = recordLine({"1", "0", "0", "Иванов"});
        const QByteArray b = recordLine({"2", "0", "0", "Петров"});
        QVERIFY(s.openWith("foreign.diplom",
                           before + heading().chopped(2) + ending + a + ending + b + ending));
        QCOMPARE(s.state.records, (QList<QByteArray>{a, b}));
        QVERIFY(s.commands.saveFile());
        QCOMPARE(readBytes(s.app.path("foreign.diplom")), heading() + a + "\r\n" + b + "\r\n");
    }

    // The lines read are the program's own: another program that rewrites the register in
    // place, or cuts it short, changes none of them (and cannot end the program with SIGBUS).
    void linesOutliveChangesToTheFile_data()
    {
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("rewritten in place") << false;
        QTest::newRow("cut short") << true;
    }
    void linesOutliveChangesToTheFile()
    {
        QFETCH(bool, cutShort);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"reg.diplom"_qs);
        QByteArray bytes;
        for (int i = 0; i < 20000; ++i)
            bytes += "r" + QByteArray::number(i) + QByteArray(15, '\x0F') + "\r\n";
        writeBytes(path, bytes);
        const ReadRegisterResult read = readRegisterFile(path);
        QCOMPARE(read.error, QString());
        const QList<QByteArray> copies = [&] {
            QList<QByteArray> out;
            for (const QByteArray& l : read.lines)
                out.append(QByteArray(l.constData(), l.size()));
            return out;
        }();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (cutShort)
            QVERIFY(file.resize(100));
        else
            file.write(QByteArray(bytes.size(), 'x'));
        file.close();
        QCOMPARE(read.lines, copies);
    }

    void readMissingFile()
    {
        const QString path = m_dir.filePath("absent.diplom");
        const ReadRegisterResult r = readRegisterFile(path);
        QVERIFY(r.lines.isEmpty());
        QVERIFY2(r.error.contains("absent.diplom"), qPrintable(r.error));
    }

    void write()
    {
        const QString path = m_dir.filePath("write.diplom");
        writeBytes(path, "old content");
        QList<qsizetype> calls;
        const QString error =
            writeRegisterFile(path, {"a", "b", "c"}, [&](qsizetype i) { calls.append(i); });
        QCOMPARE(error, QString());
        QCOMPARE(readBytes(path), heading() + "a\r\nb\r\nc\r\n");
        QCOMPARE(calls, (QList<qsizetype>{0, 1, 2}));
    }

    void everyByteSurvivesOpenAndSave()
    {
        RegisterSession s;
        // The fields that the error check leaves alone carry every byte value; the cleaned
        // fields hold text that is already clean.
        const QByteArray all = everyFieldByte();
        RecordFields f;
        f[RegNum] = "\x01" + all;
        f[Level] = all;
        f[DocType] = all;
        f[Surname] = cp1251::encode(u"Иванов");
        f[Speciality] = cp1251::encode(u"Физика");
        f[School] = all;
        const QByteArray record = joinRecord(f);
        const QByteArray bytes = heading() + record + "\r\n" + record + "\r\n";
        QVERIFY(s.openWith("bytes.diplom", bytes));
        QCOMPARE(s.state.records, (QList<QByteArray>{record, record}));
        s.op.messages.clear();
        QVERIFY(s.commands.saveFile());
        QCOMPARE(s.op.messages.size(), 1);
        QVERIFY(readBytes(s.app.path("bytes.diplom")) == bytes);
    }

    void keepTempCopy_data()
    {
        QTest::addColumn<bool>("tempExists");
        QTest::newRow("no copy yet") << false;
        QTest::newRow("an existing copy is kept") << true;
    }
    void keepTempCopy()
    {
        QFETCH(bool, tempExists);
        const QString path = m_dir.filePath("temp.diplom");
        QFile::remove(path + ".temp");
        writeBytes(path, "before");
        if (tempExists)
            writeBytes(path + ".temp", "earlier");
        QCOMPARE(veritan::keepTempCopy(path), !tempExists);
        // The register file is replaced, never written in place, so a linked copy keeps the
        // old content.
        QCOMPARE(writeRegisterFile(path, {"new"}), QString());
        QCOMPARE(readBytes(path + ".temp"), tempExists ? "earlier"_ba : "before"_ba);
        QCOMPARE(veritan::keepTempCopy(path), false);
        QCOMPARE(readBytes(path + ".temp"), tempExists ? "earlier"_ba : "before"_ba);
    }

    void keepTempCopyOfNoFile()
    {
        const QString path = m_dir.filePath("never.diplom");
        QVERIFY(!veritan::keepTempCopy(path));
        QVERIFY(!QFile::exists(path + ".temp"));
    }

    void savingTwiceKeepsTheFirstContent()
    {
        RegisterSession s;
        const QByteArray original = heading() + "1\x0F"
                                                "0\r\n";
        QVERIFY(s.openWith("twice.diplom", original));
        s.state.records.append("2\x0F"
                                  "0");
        QVERIFY(s.commands.saveFile());
        s.state.records.append("3\x0F"
                                  "0");
        QVERIFY(s.commands.saveFile());
        QCOMPARE(readBytes(s.app.path("twice.diplom.temp")), original);
        // Saved lines carry all sixteen fields.
        QCOMPARE(readBytes(s.app.path("twice.diplom")),
                 heading() + recordLine({"1", "0"}) + "\r\n" + recordLine({"2", "0"}) + "\r\n" +
                     recordLine({"3", "0"}) + "\r\n");
    }

    void writeToADirectoryFails()
    {
        const QString path = m_dir.filePath("folder.diplom");
        QVERIFY(QDir().mkpath(path + "/inside"));
        const QString error = writeRegisterFile(path, {"a"});
        QVERIFY2(error.startsWith("Не удалось записать файл \"" + path + "\""), qPrintable(error));
        QVERIFY(QFileInfo(path + "/inside").isDir());
    }

    void writeIntoReadOnlyFolderFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("ro.diplom");
        writeBytes(path, "old");
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const bool writable = QFile(dir.filePath("probe")).open(QIODevice::WriteOnly);
        if (writable) {
            QFile::remove(dir.filePath("probe"));
            QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("the folder stays writable for this user");
        }
        const QString error = writeRegisterFile(path, {"a"});
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(error.contains(path));
        QCOMPARE(readBytes(path), "old"_ba);
    }

    // A save that cannot be written whole (the disk full) touches nothing of the register.
    void failedSaveKeepsTheFileAndTheState()
    {
        RegisterSession s;
        const QString name = u"full.diplom"_qs;
        const QByteArray original = heading() + "1\x0F"
                                                "0\r\n";
        QVERIFY(s.openWith(name, original));
        s.state.records.append("2\x0F"
                                  "0");
        s.state.modified = true;
        s.op.messages.clear();
        {
            FileSizeLimit diskFull(16);
            QVERIFY(!s.commands.saveFile());
        }
        QVERIFY2(s.op.messages.last().startsWith("Файл не сохранен. Не удалось записать файл \"" +
                                                  s.app.path(name) + "\""),
                 qPrintable(s.op.messages.join(u'\n')));
        QVERIFY(s.state.modified);
        QCOMPARE(s.state.fileName, s.app.path(name));
        QCOMPARE(s.state.records.size(), 2);
        QCOMPARE(readBytes(s.app.path(name)), original);
        QVERIFY(!s.progress.shown);
    }
};

QTEST_GUILESS_MAIN(RegisterFileTest)
#include "tst_register_file.moc"
