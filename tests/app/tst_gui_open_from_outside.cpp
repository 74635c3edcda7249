// Opening a register from outside the open dialog: "veritan FILE" and a file dropped on the
// main window open it as "Открыть" does, asking to save the open register first.
#include "support/MainWindowSession.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

// Each test builds its own MainWindowSession, so no open register or recorded message passes from
// one to another. The session's operator stands in for the user: answers are queued in it before
// the call that asks, and the questions and messages it received are checked afterwards. The tests
// enter by openPath(), by openFromCommandLine() with raw bytes, or by drag and drop events.
class OpenFromOutsideTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensAsTheOpenCommand()
    {
        MainWindowSession s;
        const QString path = s.writeRegister(
            u"uni.diplom"_s, {sampleRecord(u"1"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s)});
        QVERIFY(s.form->openPath(path));
        QCOMPARE(s.form->windowTitle(), u"Веритан - \"uni\""_s);
        QCOMPARE(s.form->state().fileName, path);
        QCOMPARE(s.form->statusText(0), u"Записей: 1"_s);
        QVERIFY(s.form->commandEnabled(Command::Save));
        // The open command is disabled while a register is open, yet openPath() can still replace
        // that register, as asksToSaveTheOpenRegister() shows.
        QVERIFY(!s.form->commandEnabled(Command::OpenFile));
        QCOMPARE(s.op.messages, QStringList());
    }

    // A name whose bytes are not UTF-8 is told as such, not reported missing.
    void nameOutsideTheSystemEncoding()
    {
        MainWindowSession s;
        const QString path = s.writeRegister(
            u"uni.diplom"_s, {sampleRecord(u"1"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s)});
        // The same file in the system's encoding opens first, which shows that the refusal below
        // comes from the bytes of the name and leaves something open to check at the end.
        QVERIFY(s.form->openFromCommandLine(QFile::encodeName(path)));
        QCOMPARE(s.form->state().fileName, path);
        // In UTF-8 the byte E4 starts a three-byte sequence and must be followed by a continuation
        // byte, from 80 to BF. E8 is not one, so this name can't be decoded.
        const QByteArray cp1251Name = QFile::encodeName(s.app.path(u""_s)) + "\xe4\xe8.diplom";
        QVERIFY(!s.form->openFromCommandLine(cp1251Name));
        QCOMPARE(s.op.messages.size(), 1);
        QVERIFY2(s.op.messages.first().endsWith(
                     u"\" не открыт: его имя не в кодировке системы (UTF-8). Переименуйте файл."_s),
                 qPrintable(s.op.messages.first()));
        // The refused name did not close or replace the register that was open.
        QCOMPARE(s.form->state().fileName, path);
    }

    // An open register with changes is offered for saving before the other one opens.
    void asksToSaveTheOpenRegister_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("not saved") << false;
    }
    // Both answers let the second register open; they differ in whether the first one is saved.
    void asksToSaveTheOpenRegister()
    {
        QFETCH(bool, save);
        MainWindowSession s;
        const QByteArray record = sampleRecord(u"1"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s);
        QVERIFY(s.open({record}, u"first.diplom"_s));
        // Set by hand in place of an edit, so that there is a change to ask about.
        s.form->state().modified = true;
        const QString second = s.writeRegister(u"second.diplom"_s, {record, record});
        s.op.confirmAnswers.enqueue(save);
        QVERIFY(s.form->openPath(second));
        QCOMPARE(s.op.questions, QStringList{u"Сохранить файл \"first\" перед закрытием?"_s});
        QCOMPARE(s.form->state().fileName, second);
        QCOMPARE(s.form->windowTitle(), u"Веритан - \"second\""_s);
        // The .temp file beside the first register is the sign that a save took place: it must
        // exist after "yes" and be absent after "no".
        QCOMPARE(QFileInfo::exists(s.app.path(u"first.diplom.temp"_s)), save);
    }

    // A refusal has to name the file, leave the window without a register and leave the file's
    // bytes as they were.
    void refusesOtherFiles()
    {
        MainWindowSession s;
        const QString notes = s.app.path(u"notes.txt"_s);
        writeBytes(notes, "keep me\r\n");
        QVERIFY(!s.form->openPath(notes));
        QCOMPARE(s.op.messages,
                 QStringList{u"Файл \""_s + QDir::toNativeSeparators(notes) +
                             u"\" не открыт: открываются файлы реестра (.diplom), файлы XML "
                             u"(.xml) и файлы tarvik (.tarvik)"_s});
        QVERIFY(!s.form->state().isOpen());
        QCOMPARE(readBytes(notes), QByteArray("keep me\r\n"));
    }

    void droppedRegisterOpens_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one register") << QStringList{u"uni.diplom"_s} << true;
        QTest::newRow("two files") << QStringList{u"uni.diplom"_s, u"b.diplom"_s} << false;
        // The test writes this file with writeRegister() as well, so its content is that of a
        // register and its name is what gets it refused.
        QTest::newRow("not a register") << QStringList{u"notes.txt"_s} << false;
    }
    void droppedRegisterOpens()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, accepted);
        MainWindowSession s;
        QList<QUrl> urls;
        for (const QString& name : names)
            urls.append(QUrl::fromLocalFile(s.writeRegister(
                name, {sampleRecord(u"1"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s)})));
        // The events keep a pointer to this object and do not own it, so it has to outlive both of
        // them.
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = s.form->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s.form.get(), &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        // The drop is sent even when the enter event was refused, so the drop handler is shown to
        // turn such files down by itself.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s.form.get(), &drop);
        if (accepted) {
            // The register may open after the drop event has returned, so the check is repeated
            // while events are processed.
            QTRY_COMPARE(s.form->state().fileName, s.app.path(names.first()));
            QCOMPARE(s.form->windowTitle(), u"Веритан - \"uni\""_s);
        } else {
            // Gives an opening put off to the event loop time to run; without the wait the check
            // could pass too early.
            QTest::qWait(20);
            QVERIFY(!s.form->state().isOpen());
        }
    }
};

QTEST_MAIN(OpenFromOutsideTest)
#include "tst_gui_open_from_outside.moc"
