// The add, edit and delete commands against a scripted editor that applies the editor's
// confirmation rules, and a view that records what it was told.
#include "list/RecordCells.h"
#include "records/EditorRecordLine.h"
#include "records/RecordCommands.h"
#include "records/RecordConfirmation.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/RecordListRecorder.h"
#include "support/ScriptedOperator.h"
#include "support/ScriptedRecordEditor.h"

#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// A record of type 0, series АБ and the given number, of institution 3.
QByteArray storedLine(const QString& num, const QString& name = QStringLiteral("Иванов"),
                      const QString& type = QStringLiteral("0"),
                      const QString& ser = QStringLiteral("АБ"))
{
    // The values stand in the order in which the record stores its fields. The first dash is the
    // personal number, which the editor shows as "Не установлен"; the last value is the
    // institution.
    return recordLine({QStringLiteral("15"), QStringLiteral("0"), type, name,
                       QStringLiteral("Иван"), QStringLiteral("Иванович"), QStringLiteral("2001"),
                       QStringLiteral("2006"), QStringLiteral("30.06.2006"), ser, num,
                       QStringLiteral("-"), QStringLiteral("Правоведение"), QStringLiteral("-"),
                       QStringLiteral("Юрист"), QStringLiteral("3")});
}

// What an operator types into a prepared editor for one new document.
ScriptedRecordEditor::Answer typed(const QString& num, int type = 0,
                                   const QString& ser = QStringLiteral("АБ"))
{
    // Captured by value, because the answer runs only when the editor is shown, long after the
    // arguments are gone. Level, years, date and speciality are not touched, so a confirmation
    // succeeds only with the values the editor already holds from the entry before.
    return [=](EditorFields& f) {
        f.docTypeIndex = type;
        f.regNum = QStringLiteral("101");
        f.surname = QStringLiteral("Петров");
        f.firstName = QStringLiteral("Пётр");
        f.patronymic = QStringLiteral("Петрович");
        f.series = ser;
        f.number = num;
    };
}

// An answer without a function: the operator closes the editor without confirming. It is also what
// ends the add command, which otherwise opens the editor again after each stored document.
const ScriptedRecordEditor::Answer cancel = std::nullopt;

} // namespace

class RecordCommandsTest : public QObject
{
    Q_OBJECT

    TempApp app;
    Classifiers classifiers = app.loadClassifiers();

    // One register with everything the commands need around it. The order of the members matters:
    // editor is built from state, and commands from state, op, view and editor, so those have to
    // be declared first.
    struct Fixture
    {
        RegisterState state;
        ScriptedOperator op;
        RecordListRecorder view;
        ScriptedRecordEditor editor;
        RecordCommands commands;

        // An open register holding lines, its key index out of date as after opening.
        Fixture(const Classifiers& classifiers, QList<QByteArray> lines = {})
            : editor(state, classifiers), commands(state, classifiers, op, view, editor)
        {
            state.fileName = QStringLiteral("/tmp/uni.diplom");
            state.listsCreated = true;
            state.records = std::move(lines);
            // The first duplicate test therefore has to work from the records themselves. Tests
            // that expect a loaded document to block its key rely on this.
            state.keyIndex.invalidate();
            // The editor as the previous entry left it.
            editor.fields.levelIndex = 1;
            // Differs from the type that typed() chooses by default, so a test can tell a type
            // carried over from one typed in.
            editor.fields.docTypeIndex = 3;
            editor.fields.entryYear = QStringLiteral("2001");
            editor.fields.completionYear = QStringLiteral("2006");
            editor.fields.issueDate = QDate(2006, 6, 30);
            editor.fields.speciality = QStringLiteral("Правоведение");
            editor.fields.specialisation = QStringLiteral("-");
            editor.fields.qualification = QStringLiteral("Юрист");
            // Leftovers of the previous document. Surname and number must be gone when the next
            // one is added, while the years, date and speciality above are meant to stay.
            editor.fields.surname = QStringLiteral("Старый");
            editor.fields.number = QStringLiteral("99999");
        }
    };

private Q_SLOTS:
    // Adding goes on until the operator cancels. Each round clears what belongs to one person or
    // document and keeps what a series of similar documents shares.
    void addRepeatsUntilCancelWithFreshFields()
    {
        Fixture t(classifiers, {storedLine(QStringLiteral("10000"))});
        t.editor.answers = {typed(QStringLiteral("12345"), 3), typed(QStringLiteral("12346"), 3),
                            cancel};
        t.commands.addRecord();

        QCOMPARE(t.state.records.size(), 3);
        // One record was loaded, so the new ones take rows 1 and 2.
        QCOMPARE(t.view.appended, (QList<qsizetype>{1, 2}));
        // Two documents and the cancelled round: the editor is opened afresh for each.
        QCOMPARE(t.editor.shown.size(), 3);
        for (const EditorFields& shown : t.editor.shown) {
            QVERIFY(shown.surname.isEmpty() && shown.firstName.isEmpty() && shown.patronymic.isEmpty());
            QVERIFY(shown.series.isEmpty() && shown.number.isEmpty() && shown.regNum.isEmpty());
            QCOMPARE(shown.personalNumber, QStringLiteral("Не установлен"));
            QCOMPARE(shown.docTypeIndex, 3);
            QCOMPARE(shown.speciality, QStringLiteral("Правоведение"));
            QCOMPARE(shown.completionYear, QStringLiteral("2006"));
            QCOMPARE(shown.school, t.state.currentSchoolId);
        }
        // A new document has no key of its own. Type -1 with empty series and number matches no
        // stored document, so nothing is exempt from the duplicate test.
        for (const EditKey& key : t.editor.keys) {
            QCOMPARE(key.typeIndex, -1);
            QVERIFY(key.series.isEmpty() && key.number.isEmpty());
        }
        QVERIFY(t.state.modified);
        // One update for each stored document and none for the cancelled round.
        QCOMPARE(t.view.commandStateUpdates, 2);
        QVERIFY(t.view.countTexts.isEmpty()); // the count waits for the next rebuild
    }

    // A cancelled addition leaves the register unmodified, unlike a cancelled edit, which marks it
    // all the same.
    void addCancelledChangesNothing()
    {
        Fixture t(classifiers, {storedLine(QStringLiteral("10000"))});
        t.editor.answers = {cancel};
        t.commands.addRecord();
        QCOMPARE(t.state.records.size(), 1);
        QVERIFY(!t.state.modified);
        QVERIFY(t.view.appended.isEmpty());
    }

    // Follows one document from the editor's fields to the stored bytes and back to the text shown
    // in the list.
    void addStoresTheLineOfTheEditor()
    {
        Fixture t(classifiers);
        t.state.currentSchoolId = 7;
        t.editor.answers = {typed(QStringLiteral("1234567")), cancel};
        t.commands.addRecord();

        QCOMPARE(t.state.records.size(), 1);
        const QByteArray line = t.state.records.first();
        // The literal is split because a hexadecimal escape takes in every hex digit after it:
        // written together, \x0F7 would be one character and not the separator followed by 7. The
        // check also shows that the institution is the last field.
        QVERIFY(line.endsWith("\x0F"
                              "7"));
        const RecordFields f = splitRecord(line);
        // The editor held the words "Не установлен", and the record gets the dash that stands for
        // them. The date, too, is turned into day.month.year text.
        QCOMPARE(f[PersonalNumber], QByteArray("-"));
        QCOMPARE(f[IssueDate], QByteArray("30.06.2006"));
        QCOMPARE(f[DocType], QByteArray("0"));
        // Nobody typed the level: it is the index 1 the fixture left in the editor, carried into
        // the new document.
        QCOMPARE(f[Level], QByteArray("1"));
        QCOMPARE(cp1251::decode(f[FirstName]), QStringLiteral("Пётр"));
        QCOMPARE(f[DocNumber], QByteArray("1234567"));

        const RecordCells cells(classifiers);
        // The way back: the cell turns the dash into the words again, and the institution's number
        // into its name.
        QCOMPARE(cells.text(line, PersonalNumber), QStringLiteral("Не установлен"));
        QCOMPARE(cells.text(line, School), classifiers.SchoolNameById(7));
    }

    // Two documents are the same only if type, series and number all agree, with the case of the
    // series counting. Each row changes one part of the key against the loaded record, or tries
    // the borders between the parts.
    void duplicateTest_data()
    {
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("ser");
        QTest::addColumn<QString>("num");
        QTest::addColumn<bool>("refused");
        const QByteArray loaded = storedLine(QStringLiteral("12345"));
        QTest::newRow("same type, series and number")
            << loaded << 0 << u"АБ"_qs << u"12345"_qs << true;
        QTest::newRow("other type") << loaded << 1 << u"АБ"_qs << u"12345"_qs << false;
        QTest::newRow("other series") << loaded << 0 << u"АВ"_qs << u"12345"_qs << false;
        QTest::newRow("series differs in case") << loaded << 0 << u"аб"_qs << u"12345"_qs << false;
        QTest::newRow("other number") << loaded << 0 << u"АБ"_qs << u"123456"_qs << false;
        // Joined without a separator, type 1 with series 0АБ and type 10 with series АБ would both
        // read 10АБ. The row fails if the key is ever built that way.
        QTest::newRow("type 10 is not type 1 with a longer series")
            << storedLine(u"12345"_qs, u"Иванов"_qs, u"1"_qs, u"0АБ"_qs) << 10 << u"АБ"_qs
            << u"12345"_qs << false;
        QTest::newRow("two-digit type") << storedLine(u"12345"_qs, u"Иванов"_qs, u"10"_qs) << 10
                                        << u"АБ"_qs << u"12345"_qs << true;
    }
    void duplicateTest()
    {
        QFETCH(QByteArray, loaded);
        QFETCH(int, type);
        QFETCH(QString, ser);
        QFETCH(QString, num);
        QFETCH(bool, refused);
        Fixture t(classifiers, {loaded});
        // The cancel serves both outcomes: after a refusal it closes the editor that is still
        // open, and after a stored document it ends the next round.
        t.editor.answers = {typed(num, type, ser), cancel};
        t.commands.addRecord();
        // The loaded record counts too, so a refused document leaves one and an accepted one makes
        // two.
        QCOMPARE(t.state.records.size(), refused ? 1 : 2);
        QCOMPARE(t.editor.messages,
                 refused ? QStringList{duplicateDocumentMessage()} : QStringList());
    }

    // The register starts empty, so the second document can be refused only because of the first,
    // added in the same run. The key index has to take in a new record at once, not at the next
    // opening.
    void addedDocumentsBlockTheirKey()
    {
        Fixture t(classifiers);
        t.editor.answers = {typed(u"55555"_qs), typed(u"55555"_qs), cancel};
        t.commands.addRecord();
        QCOMPARE(t.state.records.size(), 1);
        QCOMPARE(t.editor.messages, QStringList{duplicateDocumentMessage()});
    }

    // An edit has to release the old key and take the new one, and must leave the record with its
    // own institution even while another is the current one.
    void editMovesTheKeyAndKeepsTheInstitution()
    {
        Fixture t(classifiers, {storedLine(u"10000"_qs), storedLine(u"12345"_qs)});
        // Unlike the 3 stored in the records, so a mix-up between the current institution and the
        // record's own would show.
        t.state.currentSchoolId = 7;
        t.view.focused = 1;
        t.editor.answers = {[](EditorFields& f) { f.number = u"12346"_qs; }};
        t.commands.editRecord();

        QCOMPARE(t.editor.keys.size(), 1);
        // These three make up the key under which the record is stored, read before the operator
        // changes anything. The duplicate test uses it to let the record through against itself.
        QCOMPARE(t.editor.keys[0].typeIndex, 0);
        QCOMPARE(t.editor.keys[0].series, u"АБ"_qs);
        QCOMPARE(t.editor.keys[0].number, u"12345"_qs);
        QCOMPARE(t.editor.shown[0].personalNumber, u"Не установлен"_qs);
        QCOMPARE(t.editor.shown[0].school, 3);
        // The whole line is compared, so besides the number nothing may have changed, the
        // institution 3 included.
        QCOMPARE(t.state.records[1], storedLine(u"12346"_qs));
        QCOMPARE(t.view.changed, QList<qsizetype>{1});
        QVERIFY(t.state.modified);

        // After the edit 12345 is free again and 12346 is taken, so the first document is stored,
        // the second refused, and the cancel closes the editor.
        t.editor.answers = {typed(u"12345"_qs), typed(u"12346"_qs), cancel};
        t.commands.addRecord();
        QCOMPARE(t.state.records.size(), 3);
        QCOMPARE(splitRecord(t.state.records[2])[DocNumber], QByteArray("12345"));
        QCOMPARE(t.editor.messages, QStringList{duplicateDocumentMessage()});
        // Adding goes back to the current institution; the 3 of the edited record must not stay
        // behind in the editor.
        QCOMPARE(t.editor.shown.last().school, 7);
    }

    // The surname changes while type, series and number stay. The record is found in the register
    // under the same key, and that must not count as a duplicate.
    void editKeepingItsKeyPassesItsOwnKey()
    {
        Fixture t(classifiers, {storedLine(u"12345"_qs)});
        t.view.focused = 0;
        t.editor.answers = {[](EditorFields& f) { f.surname = u"Сидоров"_qs; }};
        t.commands.editRecord();
        QVERIFY(t.editor.messages.isEmpty());
        QCOMPARE(t.state.records[0], storedLine(u"12345"_qs, u"Сидоров"_qs));
    }

    // The exemption covers only the record's own key. The refusal leaves the editor open, so a
    // second answer is needed to close it.
    void editToAnotherDocumentsKeyIsRefused()
    {
        Fixture t(classifiers, {storedLine(u"12345"_qs), storedLine(u"12346"_qs)});
        t.view.focused = 0;
        t.editor.answers = {[](EditorFields& f) { f.number = u"12346"_qs; }, cancel};
        t.commands.editRecord();
        QCOMPARE(t.editor.messages, QStringList{duplicateDocumentMessage()});
        QCOMPARE(t.state.records[0], storedLine(u"12345"_qs));
    }

    // The register counts as modified as soon as the editor has been opened for a record, even if
    // nothing is stored and the view is told of no change.
    void editCancelledStillMarksTheRegister()
    {
        Fixture t(classifiers, {storedLine(u"12345"_qs)});
        t.view.focused = 0;
        t.editor.answers = {cancel};
        t.commands.editRecord();
        QCOMPARE(t.state.records[0], storedLine(u"12345"_qs));
        QVERIFY(t.view.changed.isEmpty());
        QVERIFY(t.state.modified);
    }

    // Type and level are shown as positions in a list, so a text that is no number gives the
    // editor nothing to show. An empty level falls under this as well.
    void editRefusesStoredFieldsItCannotShow_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("named");
        QTest::newRow("type no number") << int(DocType) << u"x"_qs << u"\"Тип документа\""_qs;
        QTest::newRow("level no number") << int(Level) << u"1а"_qs << u"\"Уровень образования\""_qs;
        QTest::newRow("level empty") << int(Level) << QString() << u"\"Уровень образования\""_qs;
    }
    void editRefusesStoredFieldsItCannotShow()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, named);
        RecordFields f = splitRecord(storedLine(u"12345"_qs));
        f[field] = cp1251::encode(value);
        const QByteArray bad = joinRecord(f);
        Fixture t(classifiers, {storedLine(u"10000"_qs), bad});
        t.view.focused = 1;
        // This answer must never be used: the command has to stop before the editor opens, which
        // the empty list of shown fields confirms.
        t.editor.answers = {typed(u"11111"_qs)};
        t.commands.editRecord();

        QVERIFY(t.editor.shown.isEmpty());
        QCOMPARE(t.op.messages.size(), 1);
        QVERIFY2(t.op.messages[0].contains(named), qPrintable(t.op.messages[0]));
        // The message counts records from one, so row 1 is named as № 2.
        QVERIFY(t.op.messages[0].contains(u"№ 2"_qs));
        QCOMPARE(t.state.records[1], bad);
        // Since the editor was never opened, the register stays unmodified, in contrast to an edit
        // that is opened and cancelled.
        QVERIFY(!t.state.modified);
    }

    // These values are numbers, but no item of the classifier stands at that position. The editor
    // opens with nothing chosen there, and the record can be saved only after the operator
    // chooses.
    void editChoosesAPositionTheClassifierLacks_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("choose"); // the operator chooses an item, or cancels
        QTest::newRow("type -1 of an import") << int(DocType) << u"-1"_qs << true;
        QTest::newRow("type past the classifier") << int(DocType) << u"99"_qs << true;
        QTest::newRow("level -1 of an import") << int(Level) << u"-1"_qs << true;
        QTest::newRow("level past the classifier, cancelled") << int(Level) << u"5"_qs << false;
    }
    void editChoosesAPositionTheClassifierLacks()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(bool, choose);
        RecordFields f = splitRecord(storedLine(u"12345"_qs));
        f[field] = cp1251::encode(value);
        const QByteArray stored = joinRecord(f);
        Fixture t(classifiers, {storedLine(u"10000"_qs), stored});
        t.view.focused = 1;
        t.editor.answers = {[](EditorFields&) {}}; // OK with nothing chosen: refused silently
        // Without this second answer the refused confirmation is all the script holds, and the
        // record must come out as it was stored.
        if (choose)
            t.editor.answers.append([field](EditorFields& e) {
                (field == DocType ? e.docTypeIndex : e.levelIndex) = 2;
            });
        t.commands.editRecord();

        QVERIFY(t.op.messages.isEmpty());
        // One opening serves both answers: a refusal does not close the editor or fill it anew.
        QCOMPARE(t.editor.shown.size(), 1);
        const EditorFields& shown = t.editor.shown[0];
        // Only the field in question turns to -1; the other list keeps its stored position 0.
        QCOMPARE(field == DocType ? shown.docTypeIndex : shown.levelIndex, -1);
        QCOMPARE(field == DocType ? shown.levelIndex : shown.docTypeIndex, 0);
        QCOMPARE(shown.number, u"12345"_qs);
        // The key keeps the stored number although the editor shows nothing chosen: for type 99
        // the field shows -1 and the key has 99. With -1 in its place the key would no longer
        // match the stored record.
        QCOMPARE(t.editor.keys[0].typeIndex, field == DocType ? value.toInt() : 0);
        // A refusal without a word is recorded as one empty string, which differs from an empty
        // list, where nothing was refused.
        QCOMPARE(t.editor.messages, QStringList{QString()});

        RecordFields expected = f;
        if (choose)
            expected[field] = "2";
        QCOMPARE(t.state.records[1], joinRecord(expected));
        QCOMPARE(t.view.changed, choose ? QList<qsizetype>{1} : QList<qsizetype>{});
        // Holds for both outcomes, since the editor was opened in either case.
        QVERIFY(t.state.modified);
    }

    // A stored date of issue or year the editor cannot take as it is: the editor opens with
    // it shown for correction and confirms only once the operator has put it right.
    void editCorrectsADateOrYearItCannotTake_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal"); // what a confirmation without correction says
        QTest::addColumn<QString>("corrected");
        QTest::newRow("no date of issue") << int(IssueDate) << QString()
                                          << issueDateMissingMessage() << u"30.06.2006"_qs;
        // Well formed, but February has no 31st day, so it is treated like a missing date.
        QTest::newRow("a date that is none")
            << int(IssueDate) << u"31.02.2006"_qs << issueDateMissingMessage()
            << u"28.02.2006"_qs;
        QTest::newRow("a dash for the date") << int(IssueDate) << u"-"_qs
                                             << issueDateMissingMessage() << u"01.07.2006"_qs;
        QTest::newRow("entry year no number")
            << int(EntryYear) << u"20О1"_qs << yearNotNumericMessage(u"Год поступления"_qs)
            << u"2001"_qs;
        // Digits followed by other text do not count as a year, even though the record begins with
        // a plain 2006.
        QTest::newRow("completion year no number")
            << int(CompletionYear) << u"2006 г."_qs
            << yearNotNumericMessage(u"Год окончания"_qs) << u"2006"_qs;
        // An empty year is refused without a message, whereas one that is no number gets a text
        // naming the field.
        QTest::newRow("entry year empty") << int(EntryYear) << QString() << QString()
                                          << u"2001"_qs;
    }
    void editCorrectsADateOrYearItCannotTake()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        QFETCH(QString, corrected);
        RecordFields f = splitRecord(storedLine(u"12345"_qs));
        f[field] = cp1251::encode(value);
        const QByteArray stored = joinRecord(f);
        Fixture t(classifiers, {storedLine(u"10000"_qs), stored});
        t.view.focused = 1;
        // Puts right only the field the row is about. The captures are copies, and the date is
        // parsed here because the editor holds it as a QDate while the years are plain text.
        const auto correct = [field, corrected](EditorFields& e) {
            if (field == IssueDate)
                e.issueDate = QDate::fromString(corrected, u"dd.MM.yyyy"_qs);
            else
                (field == EntryYear ? e.entryYear : e.completionYear) = corrected;
        };
        // The first answer confirms the fields untouched and brings out the refusal; the second
        // corrects them in the same editor and is accepted.
        t.editor.answers = {[](EditorFields&) {}, correct};
        t.commands.editRecord();

        QVERIFY2(t.op.messages.isEmpty(), qPrintable(t.op.messages.join(u'\n')));
        QCOMPARE(t.editor.shown.size(), 1);
        const EditorFields& shown = t.editor.shown[0];
        // A date that cannot be read leaves the field without a valid date, while a year is shown
        // exactly as stored, so the operator sees what has to be corrected.
        if (field == IssueDate)
            QVERIFY(!shown.issueDate.isValid());
        else
            QCOMPARE(field == EntryYear ? shown.entryYear : shown.completionYear, value);
        QCOMPARE(shown.number, u"12345"_qs);
        QCOMPARE(t.editor.messages, QStringList{refusal});

        // Built from the stored fields with this one replaced, so the comparison also shows that
        // the correction altered nothing else in the record.
        RecordFields expected = f;
        expected[field] = cp1251::encode(corrected);
        QCOMPARE(t.state.records[1], joinRecord(expected));
        QCOMPARE(t.view.changed, QList<qsizetype>{1});
    }

    // Three of the four records are identical, so finding the record by its content would take the
    // one in row 0. The deletion has to go by position.
    void deleteRemovesExactlyTheFocusedRecord()
    {
        const QByteArray same = storedLine(u"12345"_qs);
        Fixture t(classifiers, {same, storedLine(u"10000"_qs), same, same});
        t.view.focused = 2;
        t.op.confirmAnswers.enqueue(true);
        t.commands.deleteRecord();

        QCOMPARE(t.op.questions, QStringList{RecordCommands::deleteQuestion()});
        // The list of records alone could not tell row 2 from row 3, because removing either
        // leaves the same lines. The row reported to the view settles it.
        QCOMPARE(t.view.removed, QList<qsizetype>{2});
        QCOMPARE(t.state.records, (QList<QByteArray>{same, storedLine(u"10000"_qs), same}));
        // Deleting renews the count at once, four less one, whereas adding leaves it to the next
        // rebuild.
        QCOMPARE(t.view.countTexts, QStringList{u"Записей: 3"_qs});
        QVERIFY(t.state.modified);
        QCOMPARE(t.view.commandStateUpdates, 1);
    }

    // Two records share one key, so the key has to stay blocked until the last of them is gone. An
    // index that forgot it at the first deletion would let a duplicate in.
    void deletedDocumentsBlockNothing()
    {
        Fixture t(classifiers, {storedLine(u"12345"_qs), storedLine(u"12345"_qs)});
        t.view.focused = 0;
        t.op.confirmAnswers << true << true;
        t.commands.deleteRecord(); // the twin still blocks the key
        t.editor.answers = {typed(u"12345"_qs), cancel};
        t.commands.addRecord();
        QCOMPARE(t.editor.messages, QStringList{duplicateDocumentMessage()});

        // Row 0 is still focused and now holds the twin. With it gone, the same document is
        // accepted.
        t.commands.deleteRecord();
        QVERIFY(t.state.records.isEmpty());
        t.editor.answers = {typed(u"12345"_qs), cancel};
        t.commands.addRecord();
        QCOMPARE(t.state.records.size(), 1);
    }

    // Answering no ends the command before anything is touched: no row is removed, the count is
    // not renewed, and the register stays unmodified.
    void deleteAnsweredNoChangesNothing()
    {
        Fixture t(classifiers, {storedLine(u"12345"_qs)});
        t.view.focused = 0;
        t.op.confirmAnswers.enqueue(false);
        t.commands.deleteRecord();
        QCOMPARE(t.state.records.size(), 1);
        QVERIFY(t.view.removed.isEmpty() && t.view.countTexts.isEmpty());
        QVERIFY(!t.state.modified);
    }

    void withoutFocusedRecordNothingIsTouched()
    {
        Fixture t(classifiers, {storedLine(u"12345"_qs)});
        // A consent and an edit are prepared although neither may be used. If a command went ahead
        // without a focused record, it would delete or change the line and the comparison below
        // would fail.
        t.op.confirmAnswers.enqueue(true);
        t.commands.deleteRecord();
        t.editor.answers = {typed(u"11111"_qs)};
        t.commands.editRecord();
        QCOMPARE(t.state.records, QList<QByteArray>{storedLine(u"12345"_qs)});
        QVERIFY(t.op.questions.isEmpty() && t.editor.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RecordCommandsTest)
#include "tst_record_commands.moc"
