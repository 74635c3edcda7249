// The legacy import: conversion of older records, the name correction with its date
// adjustment, the duplicate report and the state the register is left in.
#include "core/Progress.h"
#include "core/RegisterView.h"
#include "merge/ImportCommand.h"
#include "io/Cp1251.h"
#include "register/DocKeyIndex.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

namespace {

// Imports older files with sections into a RegisterState and checks the stored records, the key
// index, the view, the report and the questions put to the operator. A test writes its file into a
// fresh temporary folder, queues the scripted answers, runs the import through the menu command or
// directly with a path, and then inspects m_state, m_view and the operator's log. The folder is
// also made the current one, since Error.txt is expected there. Answers must be queued before the
// import runs, because it asks while converting.
class RecordingView final : public RegisterView
{
public:
    void registerRedrawn() override { ++redraws; }
    void registerClosed() override { ++closes; }
    void setTitle(const QString& t) override { title = t; }
    void setRecordCountText(const QString& t) override { recordCount = t; }
    void updateCommandState() override { ++commandUpdates; }
    int redraws = 0, closes = 0, commandUpdates = 0;
    // The starting text lets a test tell that setRecordCountText was never called.
    QString title, recordCount = u"untouched"_s;
};

// The last four fields are keys into the ~VUZ~, ~SPEC~, ~SP~ and ~KW~ sections. The registration
// number comes from num, so "5" gives "R5".
QString legacyLine(const QString& type, const QString& ser, const QString& num,
                   const QString& issued = u"30.06.2004"_s, const QString& vuzKey = u"1"_s)
{
    return joinedFields({u"R"_s + num, type, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"1999"_s,
                         u"2004"_s, issued, ser, num, vuzKey, u"С1"_s, u"1"_s, u"1"_s});
}

QStringList tarvik(const QStringList& records)
{
    return QStringList{u"~VUZ~"_s,
                       joinedFields({u"1"_s, u"Лесногорский институт экономики и права"_s}),
                       joinedFields({u"2"_s, u"Приозерный политех"_s}),
                       u"~SPEC~"_s,
                       joinedFields({u"с1"_s, u"Право"_s}),
                       u"~SP~"_s,
                       u"~KW~"_s,
                       joinedFields({u"1"_s, u"Юрист"_s}),
                       u"~DIP~"_s} +
           records;
}

} // namespace

class ImportTest : public QObject
{
    Q_OBJECT

    TempApp m_app;
    // Loaded once in initTestCase and shared by the tests; init does not reset it.
    Classifiers m_classifiers;
    QString m_previousDir;
    QTemporaryDir* m_work = nullptr;

    RegisterState m_state;
    RecordingView m_view;

    QString path(const QString& name) const { return m_work->filePath(name); }
    // Skips the file dialog. The file is always old.tarvik in the test's folder, so a second call
    // in one test would overwrite the first file.
    ImportOutcome import(ScriptedOperator& op, const QStringList& lines)
    {
        const QString file = path(u"old.tarvik"_s);
        writeCp1251Lines(file, lines);
        NullProgress progress;
        return importTarvikFile(m_state, m_classifiers, op, progress, m_view, file);
    }
    // Stored records are Windows-1251 bytes, so the field is decoded before it is compared with
    // text.
    QString field(qsizetype record, Field f) const
    {
        return cp1251::decode(splitRecord(m_state.records.at(record))[f]);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_classifiers = m_app.loadClassifiers();
        m_previousDir = QDir::currentPath();
    }
    void init()
    {
        m_work = new QTemporaryDir;
        QDir::setCurrent(m_work->path());
        // The state and the view are members, so without this the records and counters of one test
        // would leak into the next.
        m_state = RegisterState();
        m_view = RecordingView();
    }
    void cleanup()
    {
        // Leaves the folder before it is deleted; a process's current folder cannot be removed on
        // every platform.
        QDir::setCurrent(m_previousDir);
        delete m_work;
    }

    void commandOpensTheChosenFile()
    {
        writeCp1251Lines(path(u"old.tarvik"_s), tarvik({legacyLine(u"Диплом"_s, u"А"_s, u"1"_s)}));
        ScriptedOperator op;
        op.fileAnswers.enqueue(path(u"old.tarvik"_s));
        NullProgress progress;
        QCOMPARE(importLegacyFile(m_state, m_classifiers, op, progress, m_view),
                 ImportOutcome::Imported);
        QCOMPARE(op.fileFilters, QStringList{u"Веритан|*.tarvik"_s});
        // The register takes the path of the older file and counts as unmodified, although its
        // records were just converted.
        QCOMPARE(m_state.fileName, path(u"old.tarvik"_s));
        QVERIFY(m_state.listsCreated);
        QVERIFY(!m_state.modified);
        QCOMPARE(m_state.records.size(), 1);
        QCOMPARE(m_view.title, u"Веритан - \"old\""_s);
        QCOMPARE(m_view.recordCount, u"Записей: 1"_s);
        QCOMPARE(m_view.redraws, 1);
        QCOMPARE(m_view.commandUpdates, 1);
    }

    void cancelChangesNothing()
    {
        // No file answer is queued, which stands for a cancelled file dialog.
        ScriptedOperator op;
        NullProgress progress;
        m_state.currentSchoolId = 7;
        QCOMPARE(importLegacyFile(m_state, m_classifiers, op, progress, m_view),
                 ImportOutcome::Cancelled);
        QVERIFY(!m_state.isOpen());
        QCOMPARE(m_view.commandUpdates, 0);
    }

    void conversion()
    {
        ScriptedOperator op;
        QCOMPARE(import(op, tarvik({legacyLine(u"Диплом магистра"_s, u"М"_s, u"5"_s),
                                    legacyLine(u"Диплом бакалавра"_s, u"Б"_s, u"6"_s)})),
                 ImportOutcome::Imported);
        // The type name becomes 10 and the institution id 8. Key "С1" finds "Право" although the
        // section writes it "с1", so letter case does not matter there. The ~SP~ section is empty,
        // so key "1" yields an empty specialization.
        QCOMPARE(m_state.records.at(0),
                 recordLine({u"R5"_s, u"0"_s, u"10"_s, u"Петров"_s, u"Пётр"_s, u"Петрович"_s,
                             u"1999"_s, u"2004"_s, u"30.06.2004"_s, u"М"_s, u"5"_s, u"-"_s,
                             u"Право"_s, QString(), u"Юрист"_s, u"8"_s}));
        // A type name outside the four the older format knew is stored as 0; the duplicate test
        // of the record editor counts the documents by the type they are stored with.
        QCOMPARE(field(1, DocType), u"0"_s);
        m_state.keyIndex.ensureBuilt(m_state.records);
        QCOMPARE(m_state.keyIndex.count(DocKeyIndex::keyOf("10", cp1251::encode(u"М"), "5")), 1);
        QCOMPARE(m_state.keyIndex.count(DocKeyIndex::keyOf("0", cp1251::encode(u"Б"), "6")), 1);
        // The type "Диплом бакалавра" has elsewhere is 3; looking it up must find nothing, because
        // this import stored 0.
        QCOMPARE(m_state.keyIndex.count(DocKeyIndex::keyOf("3", cp1251::encode(u"Б"), "6")), 0);
        QVERIFY(op.corrections.isEmpty());
        QVERIFY(!QFile::exists(path(u"Error.txt"_s)));
    }

    void onlyHeadersAndEmptyLines()
    {
        ScriptedOperator op;
        // The empty lines become no records, yet the count is still shown as 0.
        QCOMPARE(import(op, tarvik({QString(), QString()})), ImportOutcome::Imported);
        QVERIFY(m_state.records.isEmpty());
        QCOMPARE(m_view.recordCount, u"Записей: 0"_s);
        QVERIFY(!QFile::exists(path(u"Error.txt"_s)));
    }

    void duplicatesReport()
    {
        ScriptedOperator op;
        // Records 1 and 2 share type, series and number. The third differs only in the letter case
        // of its series, "аб", and is no duplicate. The empty line between them is skipped.
        QCOMPARE(import(op, tarvik({legacyLine(u"Диплом магистра"_s, u"АБ"_s, u"1"_s), QString(),
                                    legacyLine(u"Диплом магистра"_s, u"АБ"_s, u"1"_s),
                                    legacyLine(u"Диплом магистра"_s, u"аб"_s, u"1"_s)})),
                 ImportOutcome::Imported);
        // Duplicates are reported but not dropped: all three records are kept.
        QCOMPARE(m_state.records.size(), 3);
        QCOMPARE(cp1251::decode(readBytes(path(u"Error.txt"_s))),
                 u"Обнаружены дубликаты\r\nДиплом магистра, серия: АБ, номер: 1\r\n"_s);
        QCOMPARE(op.openedDocuments, QStringList{path(u"Error.txt"_s)});
    }

    // Institution 5 of the sample classifier: "институт" from 01.09.1995 (id 5), "университет"
    // from 01.07.2003 (id 6), "национальный технический университет" from 01.01.2010 (id 7).
    void dateAdjustment_data()
    {
        // "chosen" is the id the operator answers with, "school" the id that ends up in the
        // record.
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("issued");
        QTest::addColumn<QString>("school");
        QTest::newRow("within the chosen name's period") << 6 << u"15.05.2005"_s << u"6"_s;
        QTest::newRow("on the first day of the period") << 6 << u"01.07.2003"_s << u"6"_s;
        // The last day of one name and the first of the next coincide; the operator's choice then
        // stands.
        QTest::newRow("on the day the next name begins") << 6 << u"01.01.2010"_s << u"6"_s;
        QTest::newRow("before the period: the earlier name") << 6 << u"30.06.2002"_s << u"5"_s;
        QTest::newRow("after the period: the later name") << 6 << u"15.05.2012"_s << u"7"_s;
        // No name of the institution had begun in 1994, so -1 is stored instead of an id.
        QTest::newRow("before every name of the institution") << 5 << u"01.01.1994"_s << u"-1"_s;
    }
    void dateAdjustment()
    {
        QFETCH(int, chosen);
        QFETCH(QString, issued);
        ScriptedOperator op;
        op.correctionAnswers.enqueue(chosen);
        // Institution key "2" is what makes the import ask.
        QCOMPARE(import(op, tarvik({legacyLine(u"Диплом"_s, u"А"_s, u"1"_s, issued, u"2"_s)})),
                 ImportOutcome::Imported);
        QTEST(field(0, School), "school");
        QCOMPARE(op.corrections.size(), 1);
        QCOMPARE(op.corrections.at(0).oldName, u"Приозерный политех"_s);
        QCOMPARE(op.corrections.at(0).issueDateText, issued);
        QCOMPARE(op.corrections.at(0).listDate,
                 std::optional<QDate>(QDate::fromString(issued, u"dd.MM.yyyy"_s)));
    }

    void oneQuestionPerNameEachRecordAdjusted()
    {
        ScriptedOperator op;
        // A single answer serves three records; a second question would show in the count of
        // corrections below.
        op.correctionAnswers.enqueue(6);
        QCOMPARE(
            import(op, tarvik({legacyLine(u"Диплом"_s, u"А"_s, u"1"_s, u"30.06.2002"_s, u"2"_s),
                               legacyLine(u"Диплом"_s, u"А"_s, u"2"_s, u"30.06.2004"_s, u"2"_s),
                               legacyLine(u"Диплом"_s, u"А"_s, u"3"_s, u"30.06.2004"_s),
                               legacyLine(u"Диплом"_s, u"А"_s, u"4"_s, u"30.06.2012"_s, u"2"_s)})),
            ImportOutcome::Imported);
        QCOMPARE(op.corrections.size(), 1);
        // The answer 6 is remembered for the name but fitted to each record's date: 2002 gives 5,
        // 2004 keeps 6 and 2012 gives 7. Record 2 uses the known institution "1" and gets 8
        // without a question.
        QCOMPARE(field(0, School), u"5"_s);
        QCOMPARE(field(1, School), u"6"_s);
        QCOMPARE(field(2, School), u"8"_s);
        QCOMPARE(field(3, School), u"7"_s);
    }

    void abortLeavesEmptyRegisterWithoutReport()
    {
        ScriptedOperator op;
        // An empty optional is the operator's refusal to choose a name.
        op.correctionAnswers.enqueue(std::nullopt);
        QCOMPARE(
            import(op, tarvik({legacyLine(u"Диплом"_s, u"А"_s, u"1"_s),
                               legacyLine(u"Диплом"_s, u"А"_s, u"1"_s),
                               legacyLine(u"Диплом"_s, u"А"_s, u"2"_s, u"30.06.2004"_s, u"2"_s)})),
            ImportOutcome::Abandoned);
        // The two records read before the refusal are dropped, and although they are duplicates no
        // report is written.
        QVERIFY(m_state.records.isEmpty());
        QCOMPARE(m_state.keyIndex.size(), 0);
        QCOMPARE(m_state.fileName, path(u"old.tarvik"_s));
        QVERIFY(!m_state.modified);
        // The file name and the title are already set when the question comes; the record count is
        // not.
        QCOMPARE(m_view.title, u"Веритан - \"old\""_s);
        QCOMPARE(m_view.recordCount, u"untouched"_s);
        QVERIFY(!QFile::exists(path(u"Error.txt"_s)));
        QVERIFY(op.openedDocuments.isEmpty());
    }

    void failuresCloseTheRegister_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("named"); // what the message must name
        QTest::newRow("date of issue that is no date") << true << u"строка 11"_s;
        QTest::newRow("missing file") << false << u"old.tarvik"_s;
    }
    void failuresCloseTheRegister()
    {
        QFETCH(bool, fileExists);
        ScriptedOperator op;
        // This answer must stay unused: the bad date is found before the name is asked about, as
        // the empty list of corrections shows.
        op.correctionAnswers.enqueue(6);
        const QString file = path(u"old.tarvik"_s);
        if (fileExists)
            writeCp1251Lines(
                file, tarvik({legacyLine(u"Диплом"_s, u"А"_s, u"1"_s),
                              legacyLine(u"Диплом"_s, u"А"_s, u"2"_s, u"31.02.2004"_s, u"2"_s)}));
        NullProgress progress;
        QCOMPARE(importTarvikFile(m_state, m_classifiers, op, progress, m_view, file),
                 ImportOutcome::Failed);
        QVERIFY(!m_state.isOpen());
        QVERIFY(!m_state.listsCreated);
        // The first record was valid, but a failure keeps nothing of the file.
        QVERIFY(m_state.records.isEmpty());
        QCOMPARE(m_view.title, u"Веритан"_s);
        QCOMPARE(m_view.closes, 1);
        QCOMPARE(op.messages.size(), 1);
        QFETCH(QString, named);
        QVERIFY2(op.messages.at(0).contains(named), qPrintable(op.messages.at(0)));
        QVERIFY(op.corrections.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ImportTest)
#include "tst_import.moc"
