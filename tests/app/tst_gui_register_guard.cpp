// The locks and the recovery journal through the real main window: a second window is told who
// holds a register and may look at it read-only, a register that cannot be locked opens
// read-only after the window says why; documents added in the record editor are in the journal
// before the editor opens again and come back after the program died.
#include "app/CommandState.h"
#include "register/RecoveryJournal.h"
#include "register/RegisterLock.h"
#include "support/MainWindowSession.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// Finds a widget at any depth by its object name. A missing one ends the whole run through
// qFatal(), so callers use the result without a null check.
template <typename T> T* child(QWidget* dialog, const char* name)
{
    T* w = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

// The record editor: a document typed in, then OK.
ModalDriver::Step enterDocument(const QString& num, QByteArray* journalBefore = nullptr,
                                const QString& journal = {})
{
    // The step runs later, when the dialog is up, so it keeps copies of the strings. What it
    // copies of journalBefore is the pointer, and the array behind it must live until the step has
    // run.
    return [=](QWidget* dialog) {
        QCOMPARE(dialog->objectName(), u"EditDiplomForm"_qs);
        if (journalBefore)
            *journalBefore = readBytes(journal);
        child<QLineEdit>(dialog, "RegNo_Edit")->setText(num);
        // Focus changes take effect in the active window, and the steps below depend on them.
        QApplication::setActiveWindow(dialog);
        // Each name field takes the focus before its text is set and loses it to the next one, so
        // whatever the form does on leaving a field gets its chance. DSeria_Edit takes the focus
        // from the last of them, O_Edit.
        for (const auto& [name, value] :
             {std::pair{"F_Edit", u"петров"_qs}, std::pair{"I_Edit", u"иван"_qs},
              std::pair{"O_Edit", u"ильич"_qs}}) {
            auto* edit = child<QLineEdit>(dialog, name);
            edit->setFocus();
            edit->setText(value);
        }
        child<QLineEdit>(dialog, "DSeria_Edit")->setFocus();
        child<QLineEdit>(dialog, "DSeria_Edit")->setText(u"АБ"_qs);
        child<QLineEdit>(dialog, "DNum_Edit")->setText(num);
        child<QComboBox>(dialog, "SName_CB")->setEditText(u"Правоведение"_qs);
        child<QComboBox>(dialog, "Specialization_CB")->setEditText(u"-"_qs);
        child<QComboBox>(dialog, "Kw_CB")->setEditText(u"Юрист"_qs);
        child<QAbstractButton>(dialog, "AddDiplomButton")->click();
    };
}

// Ends a series of additions. The journal is read before the click, so the copy shows what was on
// disk while the editor was still open.
ModalDriver::Step cancelEditor(QByteArray* journalBefore, const QString& journal)
{
    return [=](QWidget* dialog) {
        *journalBefore = readBytes(journal);
        child<QAbstractButton>(dialog, "CancelButton")->click();
    };
}

// The numbers 0001 and 0002 can't be confused with the 31001 and 31002 typed in later, which the
// crash test searches for in the journal's bytes.
const QList<QByteArray> twoRecords{
    sampleRecord(u"0001"_qs, u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs, u"ВС"_qs, u"11111"_qs),
    sampleRecord(u"0002"_qs, u"Андреев"_qs, u"Иван"_qs, u"Борисович"_qs, u"ВС"_qs, u"22222"_qs),
};

} // namespace

// Plays several windows within one process: each MainWindowSession has its own form and operator,
// and a second session reaches the first one's register by its full path. Answers are queued
// before the action that asks for them. The tests compare the bytes on disk as well as the
// window's state, since a refused save must leave the file untouched.
class GuiRegisterGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondWindowOpensHeldRegisterReadOnly()
    {
        MainWindowSession first;
        QVERIFY(first.open(twoRecords));
        const QString path = first.app.path(u"uni.diplom"_qs);
        const QByteArray bytes = readBytes(path);

        MainWindowSession second;
        second.op.fileAnswers.enqueue(path);
        second.op.confirmAnswers.enqueue(true); // read-only
        second.action("OpenIt")->trigger();
        QVERIFY(second.form->state().isOpen());
        QCOMPARE(second.form->model().rowCount(), 2);
        // It says so, and takes no change it could never save.
        QVERIFY2(second.form->windowTitle().endsWith(u" (только чтение)"_qs),
                 qPrintable(second.form->windowTitle()));
        QVERIFY(!first.form->windowTitle().contains(u"только чтение"_qs));
        // The same commands are checked in both windows: the limit belongs to the window that
        // opened second, and the holder of the register loses nothing.
        for (const Command c : {Command::AddRecord, Command::EditRecord, Command::DeleteRecord}) {
            QVERIFY(!second.form->commandEnabled(c));
            QVERIFY(first.form->commandEnabled(c));
        }
        // Save stays enabled in the read-only window, so triggering it below reaches the code that
        // refuses and gives the reason.
        QVERIFY(second.form->commandEnabled(Command::Save));
        QVERIFY2(second.op.questions.value(0).contains(QDir::toNativeSeparators(path)),
                 qPrintable(second.op.questions.value(0)));
        // Set by hand, because the commands that would change a record are disabled in this
        // window.
        second.form->state().modified = true;
        // Emptied so that the first message found below is the one from saving, not one from
        // opening.
        second.op.messages.clear();
        second.action("SaveIt")->trigger();
        QVERIFY2(second.op.messages.value(0).contains(u"только для чтения"_qs),
                 qPrintable(second.op.messages.value(0)));
        QCOMPARE(readBytes(path), bytes);
        // Leaves no unsaved change behind for when the session is torn down.
        second.form->state().modified = false;
    }

    void registerThatCannotBeLockedOpensReadOnly()
    {
        MainWindowSession w;
        const QString path = w.writeRegister(u"uni.diplom"_qs, twoRecords);
        const QByteArray bytes = readBytes(path);
        const QString lockFile = RegisterLock::lockPathFor(path);
        // A folder now stands where the lock file belongs, so the lock can't be taken although no
        // other window holds the register.
        QVERIFY(QDir().mkpath(lockFile));
        w.op.fileAnswers.enqueue(path);
        w.action("OpenIt")->trigger();
        QVERIFY(w.form->state().isOpen() && w.form->state().isReadOnly());
        QCOMPARE(w.form->model().rowCount(), 2);
        // Unlike a register held by another window, this one opens read-only with a message and no
        // question.
        QVERIFY(w.op.questions.isEmpty());
        QVERIFY2(w.op.messages.value(0).contains(QDir::toNativeSeparators(lockFile)) &&
                     w.op.messages.value(0).contains(u"папка"_qs),
                 qPrintable(w.op.messages.value(0)));
        w.form->state().modified = true;
        w.action("SaveIt")->trigger();
        // The last message is used because opening has already left one in the list. The refusal
        // to save repeats the cause, the folder in the lock's place.
        QVERIFY2(w.op.messages.last().contains(u"только для чтения, так как"_qs) &&
                     w.op.messages.last().contains(u"папка"_qs),
                 qPrintable(w.op.messages.last()));
        QCOMPARE(readBytes(path), bytes);
        QVERIFY(w.form->state().isOpen());
        w.form->state().modified = false;
    }

    void addedDocumentsComeBackAfterACrash()
    {
        MainWindowSession w;
        QVERIFY(w.open(twoRecords));
        const QString path = w.app.path(u"uni.diplom"_qs);
        const QString journal = RecoveryJournal::pathFor(path);
        // Copies of the journal taken when the editor appears for the second and third time,
        // before that step does anything.
        QByteArray beforeSecond, beforeThird;
        // One AddIt command brings up the editor three times: after each document is accepted it
        // opens again, until it is cancelled.
        ModalDriver driver{enterDocument(u"31001"_qs),
                           [&](QWidget* dialog) {
                               beforeSecond = readBytes(journal);
                               // Builds the step and runs it at once on this dialog, after the
                               // journal has been read.
                               enterDocument(u"31002"_qs)(dialog);
                           },
                           cancelEditor(&beforeThird, journal)};
        w.action("AddIt")->trigger();
        QVERIFY2(driver.done(), qPrintable(driver.failures()));
        // Two records from the file and the two typed in.
        QCOMPARE(w.form->state().records.size(), 4);
        // Each document was on disk before the editor opened again.
        QVERIFY(beforeSecond.contains("31001") && !beforeSecond.contains("31002"));
        QVERIFY(beforeThird.contains("31002"));
        // Kept to compare with what the second session recovers, in content and in order.
        const QList<QByteArray> entered = w.form->state().records;

        // The program dies here: the kernel drops its lock, the journal stays.
        w.form->state().lock.reset();
        MainWindowSession again;
        again.op.fileAnswers.enqueue(path);
        // Says yes to the question asked on opening, after which the added documents are back.
        again.op.confirmAnswers.enqueue(true);
        again.action("OpenIt")->trigger();
        QCOMPARE(again.form->state().records, entered);
        QCOMPARE(again.form->model().rowCount(), 4);
        // The recovered documents are not yet in the register file, so the register must count as
        // changed.
        QVERIFY(again.form->state().modified);
        // Closed without saving: the journal goes, the file is as it was.
        again.op.confirmAnswers.enqueue(false);
        again.action("CloseIt")->trigger();
        QVERIFY(!QFileInfo::exists(journal));
        // The file of two records has three line ends. With the two recovered documents written to
        // it there would be more.
        QCOMPARE(readBytes(path).count("\r\n"), 3);
        w.form->state().modified = false;
        // The first session is still alive although it played the dead program. Without a change
        // or a journal it has nothing left over from the register when it is destroyed.
        w.form->state().journal.reset();
    }
};

QTEST_MAIN(GuiRegisterGuardTest)
#include "tst_gui_register_guard.moc"
