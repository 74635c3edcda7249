// The file commands new, open, save and close, driven through a scripted operator, with what
// they show and what they leave in the register state and on disk.
#undef QT_NO_CAST_FROM_ASCII

#include "io/Cp1251.h"
#include "register/RegisterFile.h"
#include "support/FileSizeLimit.h"
#include "support/RegisterSession.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// The column heading line in Windows-1251 with its CRLF, as a saved register begins. A file may be
// opened with or without it: two records under it still count as two, and a file lacking it gets
// it at the next save.
QByteArray heading()
{
    return cp1251::encode(registerHeading()) + "\r\n";
}

// One whole record line without a line ending, so callers add "\r\n" themselves. regNum is used
// twice, as the registration number and as the document number, while the series stays "АБ"; two
// calls with the same regNum therefore make duplicate documents. The surname goes in as given,
// blanks included.
QByteArray sampleRecord(const QString& regNum, const QString& surname = "Иванов")
{
    return recordLine({regNum, "0", "0", surname, "Иван", "Иванович", "1999", "2004", "30.06.2004",
                       "АБ", regNum, "-", "Физика", "-", "Физик", "6"});
}

// The state that both a close and a failed open must end in. A failed check returns from this
// function alone: the test is marked as failed, but the caller runs on to its next line.
void verifyClosed(const RegisterSession& s)
{
    QVERIFY(!s.state.isOpen());
    QVERIFY(!s.state.listsCreated);
    QVERIFY(!s.state.modified);
    QVERIFY(s.state.records.isEmpty());
    QCOMPARE(s.view.lastTitle(), "Веритан");
    QCOMPARE(s.view.lastCountText(), "");
    QVERIFY(s.view.calls.contains("closed"));
    // The last call the view records must be "state", so that nothing else is sent to it once the
    // closed state has been shown.
    QCOMPARE(s.view.calls.last(), "state");
    QVERIFY(!s.progress.shown);
}

} // namespace

// Each test builds its own RegisterSession, so no answers or records carry over. The operator's
// answers are queued before the command runs, because the command asks for them while it runs;
// afterwards op, view and progress are read for what they recorded.
class FileCommandsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newRefused_data()
    {
        // The optional tells a cancelled prompt (no value) from a confirmed but empty one (an
        // empty string). Both must end in the same message.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("message");
        const QString noName = "Не указано имя файла...";
        const QString badName =
            "Недопустимое имя файла \"%1\": имя не должно содержать папок и \"..\"";
        QTest::newRow("cancelled") << std::optional<QString>() << noName;
        QTest::newRow("empty answer") << std::optional<QString>("") << noName;
        QTest::newRow("existing file")
            << std::optional<QString>("uni") << "Такой файл уже существует...";
        // A name with a slash, a backslash or nothing but dots is refused whatever the platform's
        // own separator is, and the message quotes the name just as it was typed.
        QTest::newRow("parent folder")
            << std::optional<QString>("../evil") << badName.arg("../evil");
        QTest::newRow("only dots") << std::optional<QString>("..") << badName.arg("..");
        QTest::newRow("a folder") << std::optional<QString>("Files/evil")
                                  << badName.arg("Files/evil");
        QTest::newRow("a Windows folder")
            << std::optional<QString>("Files\\evil") << badName.arg("Files\\evil");
        QTest::newRow("an absolute path")
            << std::optional<QString>("/tmp/evil") << badName.arg("/tmp/evil");
    }
    void newRefused()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, message);
        RegisterSession s;
        writeBytes(s.app.path("uni.diplom"), "kept");
        // Both listings are taken after uni.diplom is written and before the command runs, so any
        // file or folder that a refused name left behind makes them differ.
        const QStringList before = QDir(s.app.appDir()).entryList(QDir::AllEntries);
        const QStringList filesBefore = QDir(s.app.filesDir()).entryList(QDir::AllEntries);
        s.op.inputAnswers.enqueue(answer);
        QVERIFY(!s.commands.newFile());
        // One recorded prompt shows that the operator is not asked again after a refused name: the
        // command gives its message and ends.
        QCOMPARE(s.op.inputs, QStringList{"Создать файл|Имя нового файла|"});
        QCOMPARE(s.op.messages, QStringList{message});
        QCOMPARE(QDir(s.app.appDir()).entryList(QDir::AllEntries), before);
        QCOMPARE(QDir(s.app.filesDir()).entryList(QDir::AllEntries), filesBefore);
        // "../evil" would land beside the application folder and "/tmp/evil" far from it. Neither
        // listing covers those places, so they are checked by path.
        QVERIFY(!QFile::exists(QDir(s.app.appDir()).filePath("../evil.diplom")));
        QVERIFY(!QFile::exists("/tmp/evil.diplom"));
        // The refusal must come before the file is opened for writing, or the existing register
        // would already have been emptied.
        QCOMPARE(readBytes(s.app.path("uni.diplom")), "kept");
        QVERIFY(!s.state.isOpen());
        QVERIFY(s.view.calls.isEmpty());
    }

    void newCreatesAnEmptyRegister()
    {
        RegisterSession s;
        s.op.inputAnswers.enqueue(QString("uni"));
        QVERIFY(s.commands.newFile());
        const QString path = s.app.path("uni.diplom");
        QCOMPARE(s.op.messages, QStringList{"Файл \"" + path + "\" создан"});
        QVERIFY(QFileInfo(path).isFile());
        // A new register is a file of no bytes at all. The heading is not written until the first
        // save.
        QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(s.state.fileName, path);
        QVERIFY(s.state.listsCreated);
        QVERIFY(!s.state.modified);
        QVERIFY(s.state.records.isEmpty());
        QCOMPARE(s.view.lastTitle(), "Веритан - \"uni\"");
        // With no records the count text is empty, not a count of zero.
        QCOMPARE(s.view.lastCountText(), "");
        QVERIFY(s.view.calls.contains("redrawn"));
        QCOMPARE(s.view.calls.last(), "state");
        QVERIFY(s.progress.texts.isEmpty()); // the progress window stays hidden after new
    }

    void open_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("title");
        // A heading and two records. The heading must not be counted, so the rows that read this
        // content as a register expect 2.
        const QByteArray two = heading() + sampleRecord("1") + "\r\n" + sampleRecord("2") + "\r\n";
        QTest::newRow("register") << "uni.diplom" << two << 2 << "Веритан - \"uni\"";
        QTest::newRow("upper-case extension") << "UNI.DIPLOM" << two << 2 << "Веритан - \"UNI\"";
        QTest::newRow("base name up to the first full stop")
            << "uni.2009.diplom" << two << 2 << "Веритан - \"uni\"";
        QTest::newRow("empty register file")
            << "empty.diplom" << QByteArray() << 0 << "Веритан - \"empty\"";
        // The same bytes as in the rows above give 0 records under ".txt": the extension decides
        // whether the content is read as a register, and the open still succeeds.
        QTest::newRow("another extension opens an empty register")
            << "notes.txt" << two << 0 << "Веритан - \"notes\"";
    }
    void open()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, records);
        QFETCH(QString, title);
        RegisterSession s;
        writeBytes(s.app.path(name), bytes);
        s.op.fileAnswers.enqueue(s.app.path(name));
        QVERIFY(s.commands.openFile());
        QCOMPARE(s.op.fileFilters, QStringList{"Веритан|*.diplom|Файлы XML|*.xml"});
        QCOMPARE(s.op.messages, QStringList());
        QCOMPARE(s.state.fileName, s.app.path(name));
        QCOMPARE(s.state.records.size(), records);
        QVERIFY(s.state.listsCreated);
        QVERIFY(!s.state.modified);
        QCOMPARE(s.view.lastTitle(), title);
        QCOMPARE(s.view.lastCountText(), records ? QString("Записей: %1").arg(records) : QString());
        QCOMPARE(s.view.calls.last(), "state");
        // The progress window gets one text during the open and is hidden again by the end of it,
        // for an empty file too.
        QCOMPARE(s.progress.texts, QStringList{"Выполняется открытие файла"});
        QVERIFY(!s.progress.shown);
        // Opening must not rewrite the file, even where its content was not taken as records.
        QCOMPARE(readBytes(s.app.path(name)), bytes);
    }

    void openCancelled()
    {
        RegisterSession s;
        // No file answer is queued, which stands for a cancelled file dialog. The open then
        // returns false with no message and no progress window.
        QVERIFY(!s.commands.openFile());
        QVERIFY(!s.state.isOpen());
        // A cancelled open leaves listsCreated true. That differs from a failed open, after which
        // verifyClosed wants it false.
        QVERIFY(s.state.listsCreated);
        QVERIFY(s.op.messages.isEmpty());
        QVERIFY(s.progress.texts.isEmpty());
    }

    void openMissingFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("register") << "absent.diplom";
        QTest::newRow("another extension") << "absent.txt";
    }
    void openMissingFile()
    {
        QFETCH(QString, name);
        RegisterSession s;
        s.op.fileAnswers.enqueue(s.app.path(name));
        QVERIFY(!s.commands.openFile());
        QCOMPARE(s.op.messages.size(), 1);
        // Just the quoted path is looked for, so the rest of the wording may change without
        // breaking the test.
        QVERIFY2(s.op.messages.first().contains("\"" + s.app.path(name) + "\""),
                 qPrintable(s.op.messages.first()));
        // By the time the file proves to be missing the command has gone past the point of leaving
        // things alone: the outcome is the closed state, unlike after a cancelled dialog.
        verifyClosed(s);
    }

    void openWritesTheDuplicateReportInTheCurrentFolder()
    {
        RegisterSession s;
        // Both records have series АБ and number 1. The open still succeeds: duplicates are
        // reported, not refused.
        QVERIFY(s.openWith("dup.diplom",
                           heading() + sampleRecord("1") + "\r\n" + sampleRecord("1") + "\r\n"));
        const QString report = QDir(s.app.appDir()).filePath("Error.txt");
        QCOMPARE(s.op.openedDocuments, QStringList{report});
        // The pair gives one line in the report, not one for each record, and the report is in
        // Windows-1251 with CRLF like the registers.
        QCOMPARE(readBytes(report),
                 cp1251::encode(u"Обнаружены записи о документах с одинаковой серией и номером."
                                u"\r\nДиплом о высшем образовании, серия: АБ, номер: 1\r\n"));
        QVERIFY(!s.state.modified);
    }

    void save()
    {
        RegisterSession s;
        // Written without a heading on purpose, so that the file kept aside and the newly saved
        // one can be told apart by their content.
        const QByteArray original = sampleRecord("1") + "\r\n" + sampleRecord("2") + "\r\n";
        QVERIFY(s.openWith("uni.diplom", original));
        // The blanks around the surname are there to be trimmed: the saved line below must hold
        // "Петров" without them.
        s.state.records.append(sampleRecord("3", " Петров "));
        s.state.modified = true;
        // Opening has already recorded its own texts and positions. A new recorder drops them, so
        // the lists compared below hold what the save did and nothing else.
        s.progress = RecordingProgress();
        QVERIFY(s.commands.saveFile());
        const QString path = s.app.path("uni.diplom");
        QCOMPARE(s.op.messages, QStringList{"Файл \"" + path + "\" сохранен"});
        QVERIFY(!s.state.modified);
        QCOMPARE(s.state.fileName, path);
        // The earlier content is kept beside the register under the added ".temp", byte for byte.
        QCOMPARE(readBytes(path + ".temp"), original);
        QCOMPARE(readBytes(path), heading() + sampleRecord("1") + "\r\n" + sampleRecord("2") +
                                      "\r\n" + sampleRecord("3", "Петров") + "\r\n");
        QCOMPARE(s.progress.texts,
                 (QStringList{"Выполняется сохранение файла", "Поиск и исправление ошибок...",
                              "Перерисовка...", "Выполняется сохранение файла"}));
        // Shown from the check to the end of the writing: the window answers throughout.
        QCOMPARE(s.progress.events.count(u"hide"_qs), 1);
        // The walk that cleans and redraws moves the bar after each record, writing before each.
        QCOMPARE(s.progress.positions, (QList<int>{9, 18, 28, 0, 9, 18}));
        QVERIFY(!s.progress.shown);
        // Nothing redrew the list when the third record was appended by hand. The count is right
        // because the save redraws on its way.
        QCOMPARE(s.view.lastCountText(), "Записей: 3");
    }

    // A stored line of fewer fields is saved with all sixteen, like its cleaned neighbours.
    void saveWritesEveryFieldOfShortLines()
    {
        RegisterSession s;
        // joinedFields gives the four fields alone, while recordLine, used for the expected bytes,
        // gives a full record line from the same four.
        const QByteArray shortLine = cp1251::encode(joinedFields({"2", "0", "0", "Петров"}));
        QVERIFY(s.openWith("uni.diplom", sampleRecord("1") + "\r\n" + shortLine + "\r\n"));
        // Nothing was changed after opening, so the filling out of the short line is the work of
        // the save itself.
        QVERIFY(s.commands.saveFile());
        QCOMPARE(readBytes(s.app.path("uni.diplom")), heading() + sampleRecord("1") + "\r\n" +
                                                          recordLine({"2", "0", "0", "Петров"}) +
                                                          "\r\n");
    }

    // A register read from an exchange or legacy file is saved as a ".diplom" file beside it.
    void saveConverted_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("sourceAside"); // where the source is afterwards
        // The exchange file stays where it was under its own name, since the register goes to
        // another file.
        QTest::newRow("exchange file") << "uni.xml"
                                       << "uni.xml";
        // The legacy source is moved aside under an added ".temp". Its base name ends at the first
        // full stop, so "uni.2009.TARVIK" gives "uni.diplom", and the extension is recognised in
        // capitals.
        QTest::newRow("legacy file") << "uni.2009.TARVIK"
                                     << "uni.2009.TARVIK.temp";
    }
    void saveConverted()
    {
        QFETCH(QString, source);
        QFETCH(QString, sourceAside);
        RegisterSession s;
        // The word serves as a marker that shows where the source file ends up. It is not a
        // readable register, so the state below is filled by hand instead of by an open.
        writeBytes(s.app.path(source), "source");
        s.state.fileName = s.app.path(source);
        s.state.listsCreated = true;
        s.state.records = {sampleRecord("1")};
        s.state.modified = true;
        QVERIFY(s.commands.saveFile());
        const QString target = s.app.path("uni.diplom");
        // The state must move to the new name, so that a later save goes to the ".diplom" file and
        // not to the source.
        QCOMPARE(s.state.fileName, target);
        QCOMPARE(s.op.messages, QStringList{"Файл \"" + target + "\" сохранен"});
        QCOMPARE(readBytes(target), heading() + sampleRecord("1") + "\r\n");
        QCOMPARE(readBytes(s.app.path(sourceAside)), "source");
        // There was no earlier uni.diplom to keep, so no copy of one may appear.
        QVERIFY(!QFile::exists(target + ".temp"));
        QVERIFY(s.view.titles.isEmpty()); // the title is not changed
    }

    void closeUnmodified()
    {
        RegisterSession s;
        const QByteArray bytes = sampleRecord("1") + "\r\n";
        QVERIFY(s.openWith("uni.diplom", bytes));
        QVERIFY(s.commands.closeFile());
        QVERIFY(s.op.questions.isEmpty());
        verifyClosed(s);
        // The file was written without a heading, so a needless save would show at once as added
        // bytes.
        QCOMPARE(readBytes(s.app.path("uni.diplom")), bytes);
        QVERIFY(!QFile::exists(s.app.path("uni.diplom.temp")));
    }

    void closeModified_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No discards the changes") << false;
        QTest::newRow("Yes saves first") << true;
    }
    void closeModified()
    {
        QFETCH(bool, answer);
        RegisterSession s;
        const QByteArray bytes = sampleRecord("1") + "\r\n";
        // The two full stops separate two rules: the question names the register "uni", while the
        // save keeps the full file name, as the source is already a ".diplom" file.
        QVERIFY(s.openWith("uni.2009.diplom", bytes));
        s.state.records.append(sampleRecord("2", "Петров "));
        s.state.modified = true;
        s.op.messages.clear();
        s.op.confirmAnswers.enqueue(answer);
        QVERIFY(s.commands.closeFile());
        QCOMPARE(s.op.questions, QStringList{"Сохранить файл \"uni\" перед закрытием?"});
        verifyClosed(s);
        const QString path = s.app.path("uni.2009.diplom");
        if (answer) {
            QCOMPARE(s.op.messages, QStringList{"Файл \"" + path + "\" сохранен"});
            // The saved file is the heading, the untouched first record and the added one with the
            // blank after its surname trimmed.
            QCOMPARE(readBytes(path), heading() + bytes + sampleRecord("2", "Петров") + "\r\n");
        } else {
            QCOMPARE(s.op.messages, QStringList());
            QCOMPARE(readBytes(path), bytes);
        }

        // A second close asks nothing and leaves the closed state as it is.
        s.view.reset();
        // No further answer is queued: the register is closed already, so the count of questions
        // must stay at the one asked before.
        QVERIFY(s.commands.closeFile());
        QCOMPARE(s.op.questions.size(), 1);
        verifyClosed(s);
    }

    // Saving while closing can fail; the register then stays open with its changes.
    void closeKeepsTheRegisterWhenTheSaveFails()
    {
        RegisterSession s;
        const QString name = u"full.diplom"_qs;
        QVERIFY(s.openWith(name, sampleRecord("1") + "\r\n"));
        s.state.records.append(sampleRecord("2"));
        s.state.modified = true;
        s.op.confirmAnswers.enqueue(true);
        {
            // The limit of 16 is far below the size of the two records, so the writing fails. The
            // block lifts the limit before the checks that follow.
            FileSizeLimit diskFull(16);
            QVERIFY(!s.commands.closeFile());
        }
        QVERIFY(s.state.isOpen());
        QVERIFY(s.state.modified);
        QCOMPARE(s.state.records.size(), 2);
        // The old content is still whole under its own name: neither cut off by the failed writing
        // nor left moved aside.
        QCOMPARE(readBytes(s.app.path(name)), sampleRecord("1") + "\r\n");
    }
};

QTEST_GUILESS_MAIN(FileCommandsTest)
#include "tst_file_commands.moc"
