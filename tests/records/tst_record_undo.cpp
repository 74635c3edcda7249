// Undo and redo of the record commands and of an import on a register opened from a file: the
// lines, the key index, the view, the modified state and the recovery journal follow every
// step, so that the register opened again after a crash holds what the last step left.
#include "app/RegisterCommands.h"
#include "io/Cp1251.h"
#include "records/RecordCommands.h"
#include "register/DocKeyIndex.h"
#include "register/DocumentRecord.h"
#include "register/RecoveryJournal.h"
#include "support/Fixtures.h"
#include "support/RecordListRecorder.h"
#include "support/RegisterSession.h"
#include "support/ScriptedRecordEditor.h"

#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace veritan;
using namespace veritan::test;

namespace {

// Only the first field and the document number depend on n: line(2) starts with 2 and carries the
// number 100002. The number alone keeps the documents of two lines apart, so a key counted for the
// wrong line shows up as a wrong count.
QByteArray line(int n)
{
    return recordLine({QString::number(n), u"0"_qs, u"0"_qs, u"Иванов"_qs, u"Иван"_qs,
                       u"Иванович"_qs, u"2001"_qs, u"2006"_qs, u"30.06.2006"_qs, u"АБ"_qs,
                       QString::number(100000 + n), u"-"_qs, u"Правоведение"_qs, u"-"_qs,
                       u"Юрист"_qs, u"1"_qs});
}

// The heading comes first, then each record with its own CRLF, the last one included; an empty
// list gives the heading alone. The records arrive as bytes, so only the heading still has to be
// encoded.
QByteArray registerBytes(const QList<QByteArray>& records)
{
    QByteArray bytes = cp1251::encode(u"<Список выданных документов>"_qs) + "\r\n";
    for (const QByteArray& l : records)
        bytes += l + "\r\n";
    return bytes;
}

// The new document an operator types into the editor the add command prepared.
void typeNewDocument(EditorFields& f)
{
    f.levelIndex = 0;
    f.docTypeIndex = 0;
    f.entryYear = u"2001"_qs;
    f.completionYear = u"2006"_qs;
    f.issueDate = QDate(2006, 6, 30);
    f.speciality = u"Правоведение"_qs;
    f.specialisation = u"-"_qs;
    f.qualification = u"Юрист"_qs;
    f.regNum = u"77"_qs;
    f.surname = u"Петров"_qs;
    f.firstName = u"Пётр"_qs;
    f.patronymic = u"Петрович"_qs;
    f.series = u"АБ"_qs;
    // Type 0 and series АБ are those of line() too, so the number has to set this document apart:
    // 200077 lies outside 100000 to 100003, and the add is not refused as a duplicate.
    f.number = u"200077"_qs;
}

// A register of four records (lines 0 to 3) opened from its file, with the record commands on
// it; the commands' steps are named by words.
struct Session
{
    // Declared first because members are initialised in the order of their declaration: the editor
    // and the commands below are built from the state and the classifiers it owns. For the same
    // reason it is destroyed after them.
    std::unique_ptr<RegisterSession> s = std::make_unique<RegisterSession>();
    RecordListRecorder list;
    ScriptedRecordEditor editor{s->state, s->classifiers};
    RecordCommands records{s->state, s->classifiers, s->op, list, editor};
    QByteArray added, edited; // the lines the add and the edit stored

    QString path() const { return s->app.path(u"uni.diplom"_qs); }

    // May be called again on the same Session: it hands over the same four lines each time,
    // whatever the steps have done to the register.
    bool open()
    {
        return s->openWith(u"uni.diplom"_qs, registerBytes({line(0), line(1), line(2), line(3)}));
    }

    // Carries out one word of a row's step list. The focus and the scripted answers are set before
    // the command is called, because it needs them while it runs. The digits after "del" are a
    // zero-based line, so del3 removes what the undo texts call record № 4.
    void step(const QString& word)
    {
        if (word == u"add") {
            // Two answers are queued: the first fills in the form, the second holds no function.
            // The edit below gets by with one.
            editor.answers = {typeNewDocument, std::nullopt};
            records.addRecord();
            // An add appends, so the new line is the last one. It is kept here because a later
            // undo takes it out of the register while a row may still expect it back after a redo.
            added = s->state.records.last();
        } else if (word == u"edit1") {
            list.focused = 1;
            editor.answers = {[](EditorFields& f) { f.number = u"300001"_qs; }};
            records.editRecord();
            // Copied at once, since a following del1 or undo removes this line from the register.
            // The edit changes the number from 100001 to 300001, and with it the document key.
            edited = s->state.records.at(1);
        } else if (word.startsWith(u"del")) {
            list.focused = word.mid(3).toInt();
            s->op.confirmAnswers.enqueue(true);
            records.deleteRecord();
        } else if (word == u"undo") {
            records.undo();
        } else if (word == u"redo") {
            records.redo();
        } else if (word == u"save") {
            // A failed QVERIFY, like the QFAIL below, returns from step() alone: the test counts
            // as failed, but the loop of the caller goes on to the next word.
            QVERIFY(s->commands.saveFile());
        } else {
            QFAIL(qPrintable(u"unknown step "_qs + word));
        }
    }

    // "0 e 2 a": line 0, the edited record, line 2, the added record.
    QList<QByteArray> linesOf(const QString& expected) const
    {
        // Must run after the steps, since added and edited are empty until then. "0 2 3 a" gives
        // line(0), line(2), line(3) and the stored added line.
        QList<QByteArray> out;
        for (const QString& token : expected.split(u' ', Qt::SkipEmptyParts))
            out.append(token == u"a" ? added : token == u"e" ? edited : line(token.toInt()));
        return out;
    }
};

// The key index counts exactly the documents of the lines, as one counted afresh does.
bool keyIndexAgrees(RegisterState& state, const QList<QByteArray>& alsoAsked)
{
    // An index that was invalidated is counted here before it is asked; one that is still valid
    // keeps the counts the commands left in it, and those are what the comparison is after.
    state.keyIndex.ensureBuilt(state.records);
    DocKeyIndex fresh;
    fresh.invalidate();
    fresh.ensureBuilt(state.records);
    // The lines in alsoAsked may have left the register. Asking for their keys finds a count that
    // an undo or a delete failed to take down, which the present lines alone would not reveal.
    for (const QByteArray& l : state.records + alsoAsked) {
        const QByteArray key = DocKeyIndex::keyOfRecord(l);
        if (state.keyIndex.count(key) != fresh.count(key))
            return false;
    }
    // Equal sizes rule out a leftover key that belongs to none of the lines asked above.
    return state.keyIndex.size() == fresh.size();
}

// Each section starts with its name between tildes and runs to the next one; ~SP~ is left empty.
// The documents are appended at the end because ~DIP~ is the last section.
QStringList tarvikFile(const QStringList& documents)
{
    return QStringList{u"~VUZ~"_qs,
                       joinedFields({u"1"_qs, u"Лесногорский институт экономики и права"_qs}),
                       u"~SPEC~"_qs,
                       joinedFields({u"с1"_qs, u"Право"_qs}),
                       u"~SP~"_qs,
                       u"~KW~"_qs,
                       joinedFields({u"1"_qs, u"Юрист"_qs}),
                       u"~DIP~"_qs} +
           documents;
}

// The number is used twice, once behind an R and once as the document number: 22222 gives R22222
// and 22222. Two documents with different numbers therefore differ in both fields.
QString tarvikDocument(const QString& number)
{
    return joinedFields({u"R"_qs + number, u"Диплом"_qs, u"Петров"_qs, u"Пётр"_qs, u"Петрович"_qs,
                         u"1999"_qs, u"2004"_qs, u"30.06.2004"_qs, u"АБ"_qs, number, u"1"_qs,
                         u"с1"_qs, u"1"_qs, u"1"_qs});
}

} // namespace

class RecordUndoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row runs on a fresh session. The modified column compares with the last opened or saved
    // state, not with whether steps were made: "add undo" ends unmodified. The inserted column
    // lists only records put in before others, so a line that is appended leaves it empty.
    void stepsAndWhatTheyLeave_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("expected"); // the lines at the end, see Session::linesOf
        QTest::addColumn<QString>("undoText");
        QTest::addColumn<QString>("redoText");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QList<qsizetype>>("inserted"); // records the view was told were put in

        const QString noUndo = u"Отменить"_qs, noRedo = u"Повторить"_qs;
        const QList<qsizetype> none;
        QTest::newRow("add taken back") << u"add undo"_qs << u"0 1 2 3"_qs << noUndo
                                        << u"Повторить добавление записи № 5"_qs << false << none;
        QTest::newRow("add made again")
            << u"add undo redo"_qs << u"0 1 2 3 a"_qs << u"Отменить добавление записи № 5"_qs
            << noRedo << true << none;
        QTest::newRow("edit taken back") << u"edit1 undo"_qs << u"0 1 2 3"_qs << noUndo
                                         << u"Повторить исправление записи № 2"_qs << false << none;
        QTest::newRow("edit made again")
            << u"edit1 undo redo"_qs << u"0 e 2 3"_qs << u"Отменить исправление записи № 2"_qs
            << noRedo << true << none;
        QTest::newRow("delete in the middle taken back")
            << u"del1 undo"_qs << u"0 1 2 3"_qs << noUndo << u"Повторить удаление записи № 2"_qs
            << false << QList<qsizetype>{1};
        QTest::newRow("delete of the first taken back")
            << u"del0 undo"_qs << u"0 1 2 3"_qs << noUndo << u"Повторить удаление записи № 1"_qs
            << false << QList<qsizetype>{0};
        QTest::newRow("delete of the last taken back: appended")
            << u"del3 undo"_qs << u"0 1 2 3"_qs << noUndo << u"Повторить удаление записи № 4"_qs
            << false << none;
        QTest::newRow("delete made again")
            << u"del1 undo redo"_qs << u"0 2 3"_qs << u"Отменить удаление записи № 2"_qs << noRedo
            << true << QList<qsizetype>{1};
        // The undos run backwards: the edited line returns at 1, then becomes line(1) again, then
        // the added line goes. Only the first of them is an insertion, and the add is the next
        // change to redo.
        QTest::newRow("three changes taken back in turn")
            << u"add edit1 del1 undo undo undo"_qs << u"0 1 2 3"_qs << noUndo
            << u"Повторить добавление записи № 5"_qs << false << QList<qsizetype>{1};
        QTest::newRow("three changes taken back and made again")
            << u"add edit1 del1 undo undo undo redo redo redo"_qs << u"0 2 3 a"_qs
            << u"Отменить удаление записи № 2"_qs << noRedo << true << QList<qsizetype>{1};
        // The second and third undo find nothing to take back; they must change neither the lines
        // nor the modified state.
        QTest::newRow("more undos than changes")
            << u"del2 undo undo undo"_qs << u"0 1 2 3"_qs << noUndo
            << u"Повторить удаление записи № 3"_qs << false << QList<qsizetype>{2};
        QTest::newRow("a new change drops what was taken back")
            << u"del1 undo del3 redo"_qs << u"0 1 2"_qs << u"Отменить удаление записи № 4"_qs
            << noRedo << true << QList<qsizetype>{1};
        // The saved file holds 0 2 3, so the undo moves the register away from it although it
        // brings back the lines first opened.
        QTest::newRow("undo after a save modifies the register again")
            << u"del1 save undo"_qs << u"0 1 2 3"_qs << noUndo
            << u"Повторить удаление записи № 2"_qs << true << QList<qsizetype>{1};
        QTest::newRow("back at the saved state")
            << u"del1 save undo redo"_qs << u"0 2 3"_qs << u"Отменить удаление записи № 2"_qs
            << noRedo << false << QList<qsizetype>{1};
        QTest::newRow("the saved state dropped by a new change")
            << u"del1 save undo del3 undo"_qs << u"0 1 2 3"_qs << noUndo
            << u"Повторить удаление записи № 4"_qs << true << QList<qsizetype>{1};
    }
    void stepsAndWhatTheyLeave()
    {
        QFETCH(QString, steps);
        QFETCH(QString, expected);
        QFETCH(QString, undoText);
        QFETCH(QString, redoText);
        QFETCH(bool, modified);
        QFETCH(QList<qsizetype>, inserted);

        Session t;
        QVERIFY(t.open());
        for (const QString& word : steps.split(u' '))
            t.step(word);
        RegisterState& state = t.s->state;
        QCOMPARE(state.records, t.linesOf(expected));
        QCOMPARE(RecordCommands::undoText(state.history), undoText);
        QCOMPARE(RecordCommands::redoText(state.history), redoText);
        QCOMPARE(state.modified, modified);
        QCOMPARE(t.list.inserted, inserted);
        // The four original lines and the stored added and edited ones are asked for even when the
        // steps removed them. In a row without an add or an edit the empty line is asked instead,
        // and both indexes must agree on that too.
        QVERIFY(keyIndexAgrees(state, t.linesOf(u"0 1 2 3"_qs) + QList{t.added, t.edited}));
        QVERIFY2(t.s->op.messages.filter(u"журнал"_qs).isEmpty(),
                 qPrintable(t.s->op.messages.join(u'|')));

        // The program dies here: opened again, the register holds what the last step left.
        const QList<QByteArray> left = state.records;
        const QString path = t.path();
        // Looked up before the reopening, since the expected number of questions depends on it:
        // one when a journal lies beside the register, none otherwise.
        const bool journalled = QFileInfo::exists(RecoveryJournal::pathFor(path));
        // Releases the file for the second session. Nothing is saved or closed, so only the file
        // and its journal carry the lines over.
        state.lock.reset();
        RegisterSession again;
        again.op.confirmAnswers.enqueue(true);
        QVERIFY(again.commands.openPath(path));
        QCOMPARE(again.op.questions.size(), journalled ? 1 : 0);
        QCOMPARE(again.state.records, left);
    }

    // An import is a single step of the history: one undo empties the whole register and one redo
    // brings back both documents. The state right after the import counts as unmodified, so the
    // undo sets the modified flag and the redo clears it.
    void undoAndRedoOfAnImport()
    {
        RegisterSession s;
        const QString older = s.app.path(u"old.tarvik"_qs);
        writeCp1251Lines(older,
                         tarvikFile({tarvikDocument(u"11111"_qs), tarvikDocument(u"22222"_qs)}));
        QVERIFY(s.commands.openNamedFile(older));
        const QList<QByteArray> imported = s.state.records;
        QCOMPARE(imported.size(), 2);
        QVERIFY(!s.state.modified);
        RecordListRecorder list;
        ScriptedRecordEditor editor(s.state, s.classifiers);
        RecordCommands records(s.state, s.classifiers, s.op, list, editor);
        QCOMPARE(RecordCommands::undoText(s.state.history), u"Отменить импорт"_qs);

        records.undo();
        QVERIFY(s.state.records.isEmpty());
        QVERIFY(s.state.modified);
        QCOMPARE(list.redraws, 1);
        QCOMPARE(RecordCommands::redoText(s.state.history), u"Повторить импорт"_qs);
        // The journal belongs to the file the import would be saved to, not to the imported file
        // itself.
        const QString journal = RecoveryJournal::pathFor(RegisterCommands::saveTarget(older));
        // The list starts with a line that is in no register here. It has to be gone after the
        // replay, which shows that the empty result comes from the journal and not from a list
        // that was empty beforehand.
        QList<QByteArray> replayed{line(9)};
        QVERIFY(RecoveryJournal::replay(journal, {}, replayed).error.isEmpty());
        QVERIFY(replayed.isEmpty());

        records.redo();
        QCOMPARE(s.state.records, imported);
        QVERIFY(!s.state.modified);
        QVERIFY(RecoveryJournal::replay(journal, {}, replayed).error.isEmpty());
        QCOMPARE(replayed, imported);
        // The key index is counted from the lines brought back: the same document is refused.
        const int importedType = intOrZero(splitRecordViews(imported.at(1))[DocType]);
        editor.answers = {[importedType](EditorFields& f) {
                              // Called first, since it sets the type and the number itself; the
                              // two lines after it override them. The series АБ is already that of
                              // the imported document.
                              typeNewDocument(f);
                              f.docTypeIndex = importedType;
                              f.number = u"22222"_qs;
                          },
                          std::nullopt};
        records.addRecord();
        QCOMPARE(editor.messages, QStringList{duplicateDocumentMessage()});
    }

    // Only what the history itself did is taken back: a register changed past it is left alone.
    void changeOutsideTheHistoryIsNotTakenBack()
    {
        Session t;
        QVERIFY(t.open());
        t.step(u"add"_qs);
        // Goes past the commands, so the lines become 1 2 3 a and the added record no longer lies
        // where the history left it. The undo must then refuse, report it once and forget all
        // steps, as their positions no longer hold.
        t.s->state.records.removeFirst();
        const QList<QByteArray> left = t.s->state.records;
        t.records.undo();
        QCOMPARE(t.s->state.records, left);
        QVERIFY(!t.s->state.history.canUndo() && !t.s->state.history.canRedo());
        QCOMPARE(t.s->op.messages.size(), 1);
        QVERIFY(t.s->op.messages.first().startsWith(u"Изменение не отменено"_qs));
    }

    void closingForgetsTheHistory()
    {
        Session t;
        QVERIFY(t.open());
        t.step(u"del1"_qs);
        t.s->op.confirmAnswers.enqueue(false); // not saved
        QVERIFY(t.s->commands.closeFile());
        QVERIFY(t.open());
        QVERIFY(!t.s->state.history.canUndo());
        // The register has its four lines again. A history that outlived the closing would insert
        // the deleted line once more and make it five.
        t.records.undo();
        QCOMPARE(t.s->state.records.size(), 4);
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(RecordUndoTest)
#include "tst_record_undo.moc"
