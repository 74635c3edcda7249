// The record check against the record editor's own rules: a record the editor confirms as it
// stands has no finding of the editor's kinds, one it refuses with a message has a finding of
// that very text, one it refuses without a word has an empty or unchosen field, and one it cannot
// show names the field the editor names. And the findings are the same however the records are
// cut among the worker threads.
#include "core/Parallel.h"
#include "io/Cp1251.h"
#include "records/EditorRecordLine.h"
#include "records/RecordCheck.h"
#include "records/RecordConfirmation.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"

#include <QTest>

#include <tuple>

using namespace veritan;
using namespace veritan::test;

namespace {

// Every field is fixed except the number and the institution, so two lines built here repeat each
// other exactly when both arguments match. As it stands the line breaks no rule: entered 2000,
// completed 2005, issued 30.06.2005.
QByteArray good(const QString& number = u"12345"_qs, const QString& school = u"1"_qs)
{
    return recordLine({u"0001"_qs, u"0"_qs, u"0"_qs, u"Иванов"_qs, u"Сергей"_qs, u"Петрович"_qs,
                       u"2000"_qs, u"2005"_qs, u"30.06.2005"_qs, u"ВС"_qs, number, u"-"_qs,
                       u"Правоведение"_qs, u"-"_qs, u"Юрист"_qs, school});
}

// Always starts from good() with its defaults, so whatever number or institution a caller used
// before is lost and the result carries 12345 and 1. The value is encoded because stored records
// are bytes in code page 1251.
QByteArray changed(int field, const QString& value)
{
    RecordFields f = splitRecord(good());
    f[field] = cp1251::encode(value);
    return joinRecord(f);
}

// Duplicate is left out on purpose: the comparison with the editor covers only what can be judged
// from the record's own fields.
bool editorsKind(FindingKind kind)
{
    return kind == FindingKind::EmptyField || kind == FindingKind::Level ||
           kind == FindingKind::DocType || kind == FindingKind::IssueDate ||
           kind == FindingKind::Years || kind == FindingKind::Number;
}

// The comparison between differently cut runs sees only the members listed here. A member that is
// not in the tuple could differ from run to run without failing the test.
auto asTuple(const RecordFinding& f)
{
    return std::make_tuple(f.record, f.kind, f.detail, f.field, f.other);
}

} // namespace

class RecordCheckTest : public QObject
{
    Q_OBJECT

    TempApp app;
    // Initialised from app, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    Classifiers classifiers = app.loadClassifiers();

private Q_SLOTS:
    // The rows hold no expected outcome. The test asks the editor's own functions what they make
    // of each line and requires the check to agree, so a new case needs only its line.
    void agreesWithTheEditor_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("good") << good();
        QTest::newRow("surname empty") << changed(Surname, {});
        QTest::newRow("registration number empty") << changed(RegNum, {});
        QTest::newRow("specialisation empty") << changed(Specialisation, {});
        QTest::newRow("entry year empty") << changed(EntryYear, {});
        QTest::newRow("personal number empty: shown as not given") << changed(PersonalNumber, {});
        QTest::newRow("level -1") << changed(Level, u"-1"_qs);
        QTest::newRow("level 5") << changed(Level, u"5"_qs);
        QTest::newRow("level no number") << changed(Level, u"1а"_qs);
        QTest::newRow("type 12") << changed(DocType, u"12"_qs);
        QTest::newRow("type no number") << changed(DocType, u"x"_qs);
        QTest::newRow("date no date") << changed(IssueDate, u"31.02.2005"_qs);
        QTest::newRow("date empty") << changed(IssueDate, {});
        QTest::newRow("completed before entered") << changed(EntryYear, u"2007"_qs);
        QTest::newRow("issued before completed") << changed(CompletionYear, u"2006"_qs);
        QTest::newRow("both year rules broken: the first counts") << changed(EntryYear, u"2008"_qs);
        // changed() alters one field only, so the second change is made on the split record, in a
        // lambda called on the spot. The result is a record of type 1 completed in 2006 and issued
        // in 2005.
        QTest::newRow("duplicate diploma issued early") << [] {
            RecordFields f = splitRecord(changed(CompletionYear, u"2006"_qs));
            f[DocType] = "1";
            return joinRecord(f);
        }();
        QTest::newRow("years before the rules") << changed(CompletionYear, u"1990"_qs);
        QTest::newRow("years not numbers") << changed(EntryYear, u"двухтысячный"_qs);
        QTest::newRow("number with a letter") << changed(DocNumber, u"1234a"_qs);
        QTest::newRow("number -1") << changed(DocNumber, u"-1"_qs);
        // Five characters, as many as in 12345, but only four of them are digits.
        QTest::newRow("number +1234, long enough") << changed(DocNumber, u"+1234"_qs);
        QTest::newRow("number of four digits") << changed(DocNumber, u"0001"_qs);
        QTest::newRow("number empty") << changed(DocNumber, {});
    }
    void agreesWithTheEditor()
    {
        QFETCH(QByteArray, line);
        RecordCheck check(classifiers);
        check.run({line});
        QStringList reasons;
        for (const RecordFinding& f : check.findings())
            if (editorsKind(f.kind))
                reasons.append(check.reason(f, line));

        // A record goes one of four ways from here: it cannot be shown, or it is accepted, refused
        // with a message, or refused silently. Each way puts its own demand on the reasons
        // gathered above.
        const EditorFieldsRead read = editorFieldsFromRecord(line, 0, classifiers);
        if (!read.ok()) {
            // "Запись № 1 не может быть исправлена: поле ..., а не ....": the same reason.
            QCOMPARE(reasons.size(), 1);
            // The editor puts the reason in the middle of its sentence, hence the small first
            // letter. The full stop added for the search makes sure the reason runs to the end of
            // the sentence and is not merely its beginning.
            QString reason = reasons.first();
            reason[0] = reason[0].toLower();
            QVERIFY2(read.error.contains(reason + u'.'), qPrintable(read.error + u" | " + reason));
            return;
        }
        // The register holds the very record being confirmed, and the key passed along is that
        // record's own. Without it the record would be refused as a duplicate of itself.
        RegisterState state;
        state.records = {line};
        state.listsCreated = true;
        // The type comes from the stored value and not from the index in the fields, which is -1
        // when the classifier has no such position.
        const EditKey key{read.storedDocType, read.fields.series, read.fields.number};
        const RecordVerdict verdict = confirmRecordFields(read.fields, key, state, classifiers);
        if (verdict.accepted) {
            QCOMPARE(reasons, QStringList());
        } else if (!verdict.message.isEmpty()) {
            QCOMPARE(reasons, QStringList{verdict.message.trimmed()});
        } else {
            // Refused without a word: a field left empty, or a list with nothing chosen.
            QVERIFY(!reasons.isEmpty());
            // Findings of other kinds may stand beside the empty or unchosen field, but a date,
            // year or number finding may not, since the editor would have given a message for it.
            for (const RecordFinding& f : check.findings())
                QVERIFY(f.kind == FindingKind::EmptyField || f.kind == FindingKind::Level ||
                        f.kind == FindingKind::DocType || !editorsKind(f.kind));
        }
    }

    // With 60 records, one a piece gives 60 pieces, seven a piece gives nine with four records in
    // the last, and two a piece gives 30.
    void sameFindingsHoweverCut_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("one thread") << 1 << 0;
        QTest::newRow("four threads, a record a piece") << 4 << 1;
        QTest::newRow("three threads, seven records a piece") << 3 << 7;
        QTest::newRow("sixteen threads, two records a piece") << 16 << 2;
    }
    void sameFindingsHoweverCut()
    {
        QFETCH(int, threads);
        QFETCH(int, pieceSize);
        // Repeats far apart and near, findings of several kinds in one record.
        QList<QByteArray> lines;
        for (int i = 0; i < 60; ++i) {
            QByteArray line = good(QString::number(10000 + i % 23), QString::number(1 + i % 2));
            if (i % 5 == 0)
                line = changed(Surname, {});
            if (i % 7 == 0) {
                RecordFields f = splitRecord(line);
                f[DocNumber] = "123";
                f[Level] = "-1";
                line = joinRecord(f);
            }
            lines.append(line);
        }
        RecordCheck reference(classifiers);
        {
            // The setting lasts as long as this object, so the block confines the single thread to
            // the reference run.
            const ParallelScope scope(1);
            reference.run(lines);
        }
        // Guards the data itself: if the lines gave no repeats or bad numbers, the comparison
        // below would pass without showing anything. Nine lines, 0 to 56 in steps of 7, have the
        // number 123.
        QVERIFY(reference.count(FindingKind::Duplicate) > 10);
        QVERIFY(reference.count(FindingKind::Number) > 5);

        const ParallelScope scope(threads, pieceSize);
        RecordCheck check(classifiers);
        check.run(lines);
        // Checked before the loop, which uses one index for both lists.
        QCOMPARE(check.findings().size(), reference.findings().size());
        for (size_t k = 0; k < check.findings().size(); ++k)
            QVERIFY(asTuple(check.findings()[k]) == asTuple(reference.findings()[k]));
        // In record order, each record's in the order of the kinds; a repeat names the first.
        for (size_t k = 1; k < check.findings().size(); ++k) {
            const RecordFinding& a = check.findings()[k - 1];
            const RecordFinding& b = check.findings()[k];
            // Equal kinds are allowed, since one record can have several findings of a kind, such
            // as two empty fields. The order of kinds is that of the enumeration's values, so
            // reordering them changes what is expected here.
            QVERIFY(a.record < b.record || (a.record == b.record && a.kind <= b.kind));
        }
        for (const RecordFinding& f : check.findings()) {
            if (f.kind != FindingKind::Duplicate)
                continue;
            const RecordFieldViews mine = splitRecordViews(lines.at(f.record));
            // The search needs no upper bound: it meets the record itself at the latest. Number
            // and institution are enough to compare because type and series are the same in all
            // the lines.
            qsizetype first = 0;
            for (;; ++first) {
                const RecordFieldViews other = splitRecordViews(lines.at(first));
                if (other[DocNumber] == mine[DocNumber] && other[School] == mine[School])
                    break;
            }
            QCOMPARE(qint64(f.other), qint64(first));
        }
        QCOMPARE(check.marks().size(), size_t(lines.size()));
        // Adding up the marks gives the number of marked records only if each mark is 0 or 1, so a
        // record with several findings must still count once.
        qsizetype marked = 0;
        for (const quint8 m : check.marks())
            marked += m;
        QCOMPARE(marked, check.recordsWithFindings());
    }
};

QTEST_GUILESS_MAIN(RecordCheckTest)
#include "tst_record_check.moc"
