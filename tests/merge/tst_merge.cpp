// The merge of register and older files: its refusals, the duplicate report, the conversion of
// older records and the name-correction questions.
#include "core/Progress.h"
#include "merge/MergeCommand.h"
#include "io/Cp1251.h"
#include "register/RegisterFile.h"
#include "exchange/XmlExchange.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

namespace {

// Merges small files written into a fresh temporary folder and checks the outcome, the result
// file, the Error.txt report and what the operator was told or asked. Answers are queued in a
// ScriptedOperator first; then the merge runs, through the menu command or with chosen files and a
// typed name. The folder is made the current one, so that relative result names and the report
// land in it. Most cases go through the merge helper, and results are read back with the register
// reader. RecordingProgress serves the case that must leave no progress display behind.
class RecordingProgress final : public Progress
{
public:
    void show(const QString&) override { shown = true; }
    void hide() override { shown = false; }
    void setPosition(int) override {}
    bool shown = false;
};

// The fields are encoded by recordLine and decoded again, so the text can be written with
// writeCp1251Lines and compared with resultLines. Person, years and date of issue are fixed; tests
// vary the number, type, series, document number and school.
QString docLine(const QString& regNum, const QString& type, const QString& ser, const QString& num,
                const QString& school, const QString& pasp = u"-"_s)
{
    return cp1251::decode(recordLine({regNum, u"0"_s, type, u"Иванов"_s, u"Иван"_s, u"Иванович"_s,
                                      u"2000"_s, u"2005"_s, u"30.06.2005"_s, ser, num, pasp,
                                      u"Спец"_s, u"Спз"_s, u"Квал"_s, school}));
}

// A record of an older file: type name, series, number, institution key "1" or "2".
QString legacyLine(const QString& regNum, const QString& type, const QString& ser,
                   const QString& num, const QString& vuzKey = u"1"_s)
{
    return joinedFields({regNum, type, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"1999"_s, u"2004"_s,
                         u"30.06.2004"_s, ser, num, vuzKey, u"1"_s, u"1"_s, u"1"_s});
}

// An older file whose institution "1" is in the sample classifier and "2" is not.
QStringList legacyFile(const QStringList& records, const QString& unknownName = u"Нет такого"_s)
{
    QStringList lines{u"~VUZ~"_s,
                      joinedFields({u"1"_s, u"Северо-Западный государственный технический "
                                            u"университет"_s}),
                      joinedFields({u"2"_s, unknownName}),
                      u"~SPEC~"_s,
                      joinedFields({u"1"_s, u"Право"_s}),
                      u"~SP~"_s,
                      joinedFields({u"1"_s, u"Гражданское"_s}),
                      u"~KW~"_s,
                      joinedFields({u"1"_s, u"Юрист"_s}),
                      u"~DIP~"_s};
    // The records belong to the ~DIP~ section, so they have to come last.
    return lines + records;
}

QStringList resultLines(const QString& path)
{
    QStringList lines;
    // The lines point into bytes held by the read result. Binding the loop to its member keeps the
    // whole temporary alive until the loop ends, and decoding makes strings that outlive it.
    for (const QByteArray& l : readRegisterFile(path).lines)
        lines.append(cp1251::decode(l));
    return lines;
}

} // namespace

class MergeTest : public QObject
{
    Q_OBJECT

    TempApp m_app;
    Classifiers m_classifiers;
    QString m_previousDir;
    QTemporaryDir* m_work = nullptr;

    QString path(const QString& name) const { return m_work->filePath(name); }
    // Returns the full path, which is also how the reports and messages are expected to name the
    // file.
    QString file(const QString& name, const QStringList& lines)
    {
        writeCp1251Lines(path(name), lines);
        return path(name);
    }
    // The name is passed as typed, without an extension: "out" becomes out.diplom in the current
    // folder.
    MergeOutcome merge(ScriptedOperator& op, const QStringList& files,
                       const QString& name = u"out"_s)
    {
        NullProgress progress;
        return mergeChosenFiles(m_classifiers, op, progress, files, name);
    }
    QString report() const { return cp1251::decode(readBytes(path(u"Error.txt"_s))); }

private Q_SLOTS:
    void initTestCase()
    {
        m_classifiers = m_app.loadClassifiers();
        m_previousDir = QDir::currentPath();
    }
    void init()
    {
        m_work = new QTemporaryDir;
        // Relative names such as "out" and "sub/../a" are resolved against this folder.
        QDir::setCurrent(m_work->path());
    }
    void cleanup()
    {
        // The current folder has to be left before the temporary one is removed.
        QDir::setCurrent(m_previousDir);
        delete m_work;
    }

    void commandAsksForFilesAndName()
    {
        ScriptedOperator op;
        const QString a = file(u"a.diplom"_s, {docLine(u"1"_s, u"3"_s, u"А"_s, u"1"_s, u"1"_s)});
        const QString b = file(u"b.diplom"_s, {docLine(u"2"_s, u"3"_s, u"А"_s, u"2"_s, u"1"_s)});
        op.filesAnswers.enqueue({a, b});
        op.inputAnswers.enqueue(u"out"_s);
        NullProgress progress;
        QCOMPARE(mergeRegisters(m_classifiers, op, progress), MergeOutcome::Merged);
        QCOMPARE(op.fileFilters, QStringList{mergeFilter()});
        QCOMPARE(op.inputs, QStringList{u"Объединение файлов|Имя результирующего файла|"_s});
        QCOMPARE(op.messages, QStringList());
        // Register lines are copied byte for byte, in the order the files were chosen.
        QCOMPARE(readBytes(path(u"out.diplom"_s)), readBytes(a) + readBytes(b));
    }

    void cancelledDialogDoesNothing()
    {
        ScriptedOperator op;
        NullProgress progress;
        QCOMPARE(mergeRegisters(m_classifiers, op, progress), MergeOutcome::Cancelled);
        QVERIFY(op.messages.isEmpty());
        // Without files the command stops before it asks for a result name.
        QVERIFY(op.inputs.isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<int>("fileCount");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString other = u"Укажите имя файла, отличное от имени файла-источника..."_s;
        // The name is valid here, so only the number of files can cause the refusal.
        QTest::newRow("one file") << 1 << u"out"_s
                                  << u"Укажите не менее двух файлов для объединения..."_s;
        QTest::newRow("no name") << 2 << QString() << u"Не указано имя файла..."_s;
        // The extension is added before the comparison: "a" becomes a.diplom, which is a source.
        QTest::newRow("base name of a source") << 2 << u"a"_s << other;
        QTest::newRow("full name of a source") << 2 << u"a.diplom"_s << other;
        QTest::newRow("source through ./") << 2 << u"./b"_s << other;
        QTest::newRow("source through a relative folder") << 2 << u"sub/../a"_s << other;
        // "link" becomes link.diplom, a link to a.diplom; writing through it would overwrite a
        // source, so comparing the names as text is not enough.
        QTest::newRow("link to a source") << 2 << u"link"_s << other;
    }
    void refusals()
    {
        QFETCH(int, fileCount);
        QFETCH(QString, typed);
        const QString a = file(u"a.diplom"_s, {docLine(u"1"_s, u"3"_s, u"А"_s, u"1"_s, u"1"_s)});
        const QString b = file(u"b.diplom"_s, {docLine(u"2"_s, u"3"_s, u"А"_s, u"2"_s, u"1"_s)});
        // The folder must exist for "sub/../a" to resolve to a real file.
        QDir().mkpath(path(u"sub"_s));
        QFile::link(a, path(u"link.diplom"_s));
        // Taken before the merge, to show that a refused merge leaves the source untouched.
        const QByteArray before = readBytes(a);
        ScriptedOperator op;
        QCOMPARE(merge(op, QStringList{a, b}.mid(0, fileCount), typed), MergeOutcome::Refused);
        // value(0) gives an empty string when no message came, so the test fails on the comparison
        // instead of reading past the end of the list.
        QTEST(op.messages.value(0), "message");
        QCOMPARE(readBytes(a), before);
        QVERIFY(!QFile::exists(path(u"out.diplom"_s)));
    }

    void sameLineInTwoFilesGivesReport()
    {
        const QString line = docLine(u"R1"_s, u"3"_s, u"АБ"_s, u"123"_s, u"1"_s);
        // The heading line is no record: it must neither be compared nor appear in the report.
        const QString a = file(u"a.diplom"_s, {u"<Список выданных документов>"_s, line});
        const QString b = file(u"b.diplom"_s, {line});
        ScriptedOperator op;
        QCOMPARE(merge(op, {a, b}), MergeOutcome::Duplicates);
        // The explicit return type makes a QString at once; a deduced one could be a string
        // builder holding references to dead temporaries. Stored values are spelled out in the
        // report: type 3 as "Диплом бакалавра", personal number "-" as not set, school 1 by its
        // name.
        const auto block = [](const QString& source) -> QString {
            return u"    Файл \""_s + source + u"\"\r\n"_s +
                   u"     запись R1, Диплом бакалавра на имя Иванов Иван Иванович (личн.номер не "
                   u"установлен)\r\n"
                   u"     серия АБ номер 123 выдан 30.06.2005\r\n"
                   u"     специальность \"Спец\"\r\n"
                   u"     специализация \"Спз\"\r\n"
                   u"     квалификация \"Квал\"\r\n"
                   u"     учебное заведение \"Северо-Западный государственный технический "
                   u"университет\"\r\n"
                   u"\r\n"_s;
        };
        // One entry covers both records, in the order the files were given.
        const QString expected = u"Внимание: невозможно объединить файлы!\r\n"
                                 u"Имеются дубликаты записей\r\n"
                                 u"\r\n"
                                 u"  Ошибка № 1:\r\n"_s +
                                 block(a) + block(b);
        QCOMPARE(report(), expected);
        QCOMPARE(op.openedDocuments, QStringList{path(u"Error.txt"_s)});
        QVERIFY(!QFile::exists(path(u"out.diplom"_s)));
        QVERIFY(op.messages.isEmpty());
    }

    void duplicateCounts_data()
    {
        QTest::addColumn<int>("copies");   // of one key
        QTest::addColumn<int>("distinct"); // keys, each in both files
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("recordsListed");
        QTest::addColumn<bool>("tooMany");
        // Each repeat of a key opens an entry, and that entry lists the records sharing the key:
        // three copies give 2 entries of 3 records, 6 in all.
        QTest::newRow("three equal keys") << 3 << 1 << 2 << 6 << false;
        // 101 keys held twice give 101 entries of 2 records, 202 in all. That already exceeds 100,
        // so the message appears, yet all the entries are written.
        QTest::newRow("101 entries") << 2 << 101 << 101 << 202 << true;
        // The report ends after entry 102, which makes 102 times 2, or 204 records, whatever the
        // remaining 48 keys hold.
        QTest::newRow("150 entries stop after 102") << 2 << 150 << 102 << 204 << true;
    }
    void duplicateCounts()
    {
        QFETCH(int, copies);
        QFETCH(int, distinct);
        QStringList a, b;
        for (int k = 0; k < distinct; ++k) {
            // The number 1000 + k keeps the keys apart. The first file gets one copy of each line,
            // the second the other copies - 1.
            const QString line =
                docLine(QString::number(k), u"3"_s, u"А"_s, QString::number(1000 + k), u"1"_s);
            a.append(line);
            for (int c = 1; c < copies; ++c)
                b.append(line);
        }
        ScriptedOperator op;
        QCOMPARE(merge(op, {file(u"a.diplom"_s, a), file(u"b.diplom"_s, b)}),
                 MergeOutcome::Duplicates);
        const QString text = report();
        // count returns qsizetype, while the column holds int; the comparison needs both sides of
        // one type.
        QTEST(int(text.count(u"  Ошибка № "_s)), "entries");
        QTEST(int(text.count(u"    Файл \""_s)), "recordsListed");
        QFETCH(int, entries);
        // Entries are numbered from 1 without gaps, so the last number equals their count.
        QVERIFY(text.contains(u"  Ошибка № "_s + QString::number(entries) + u":"_s));
        QFETCH(bool, tooMany);
        QCOMPARE(op.messages, tooMany
                                  ? QStringList{u"Слишком много ошибок (более 100)\n\rПродолжение "
                                                u"невозможно!!"_s}
                                  : QStringList{});
    }

    void keysThatMustNotMeet_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The institution is part of the key: equal type, series and number at schools 1 and 2 are
        // different documents.
        QTest::newRow("same document at two institutions")
            << docLine(u"1"_s, u"3"_s, u"А"_s, u"5"_s, u"1"_s)
            << docLine(u"2"_s, u"3"_s, u"А"_s, u"5"_s, u"2"_s);
        // Run together without a separator, both type and series would read "12А".
        QTest::newRow("type 1 series 2А against type 12 series А")
            << docLine(u"1"_s, u"1"_s, u"2А"_s, u"5"_s, u"1"_s)
            << docLine(u"2"_s, u"12"_s, u"А"_s, u"5"_s, u"1"_s);
        // Joined with "~", both would read "А~1~5"; the fields must be kept apart even when they
        // hold such a character.
        QTest::newRow("number against series") << docLine(u"1"_s, u"3"_s, u"А~1"_s, u"5"_s, u"1"_s)
                                               << docLine(u"2"_s, u"3"_s, u"А"_s, u"1~5"_s, u"1"_s);
    }
    void keysThatMustNotMeet()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        ScriptedOperator op;
        QCOMPARE(merge(op, {file(u"a.diplom"_s, {first}), file(u"b.diplom"_s, {second})}),
                 MergeOutcome::Merged);
        QCOMPARE(resultLines(path(u"out.diplom"_s)), (QStringList{first, second}));
    }

    void olderAndRegisterRecordsNeverMeet()
    {
        // Same type 3, series АБ, number 123 and school 1 as the older record after its
        // conversion, yet the two do not count as duplicates.
        const QString reg = docLine(u"1"_s, u"3"_s, u"АБ"_s, u"123"_s, u"1"_s);
        const QString a = file(u"a.diplom"_s, {reg});
        const QString t =
            file(u"t.tarvik"_s,
                 legacyFile({legacyLine(u"Т1"_s, u"Диплом бакалавра"_s, u"АБ"_s, u"123"_s)}));
        ScriptedOperator op;
        QCOMPARE(merge(op, {a, t}), MergeOutcome::Merged);
        // The conversion turns the keys into the names from the file's sections, the type name
        // into 3 and the institution's name into its id 1. The personal number, which the older
        // format lacks, becomes "-".
        const QString converted = cp1251::decode(
            recordLine({u"Т1"_s, u"0"_s, u"3"_s, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"1999"_s,
                        u"2004"_s, u"30.06.2004"_s, u"АБ"_s, u"123"_s, u"-"_s, u"Право"_s,
                        u"Гражданское"_s, u"Юрист"_s, u"1"_s}));
        QCOMPARE(resultLines(path(u"out.diplom"_s)), (QStringList{reg, converted}));
        // The result starts directly with a record, with no heading line in front.
        QVERIFY(!readBytes(path(u"out.diplom"_s)).startsWith('<'));
    }

    void olderDuplicatesAreReportedWithoutAsking()
    {
        // Both records have the unknown institution "2", which would normally lead to a question;
        // the search for duplicates comes first and ends the merge.
        const QStringList records{legacyLine(u"1"_s, u"Диплом магистра"_s, u"М"_s, u"7"_s, u"2"_s),
                                  legacyLine(u"2"_s, u"Диплом магистра"_s, u"М"_s, u"7"_s, u"2"_s)};
        const QString t = file(u"t.tarvik"_s, legacyFile(records));
        const QString a = file(u"a.diplom"_s, {docLine(u"1"_s, u"15"_s, u"Х"_s, u"1"_s, u"1"_s),
                                               docLine(u"2"_s, u"15"_s, u"Х"_s, u"1"_s, u"1"_s)});
        ScriptedOperator op;
        QCOMPARE(merge(op, {t, a}), MergeOutcome::Duplicates);
        QVERIFY(op.corrections.isEmpty());
        const QString text = report();
        // Once, because the other record of the pair is number 2 and the records of the register
        // file have another type.
        QCOMPARE(text.count(u"     запись 1, Диплом магистра на имя Петров"_s), 1);
        QCOMPARE(text.count(u"     учебное заведение \"Нет в классификаторе.\""_s), 2);
        // A type that is no position of the classifier is named by its stored value.
        QCOMPARE(text.count(u"неизвестный тип документа (15)"_s), 2);
    }

    void abortStopsOnlyThatSource()
    {
        // The third record needs the unknown institution and is where the operator aborts. Records
        // 1 and 2 stay, while 3 and 4 are left out, although 4 itself needs no question: hence 2
        // of 4 missing.
        const QString t =
            file(u"t.tarvik"_s, legacyFile({legacyLine(u"1"_s, u"Диплом"_s, u"А"_s, u"1"_s),
                                            legacyLine(u"2"_s, u"Диплом"_s, u"А"_s, u"2"_s),
                                            legacyLine(u"3"_s, u"Диплом"_s, u"А"_s, u"3"_s, u"2"_s),
                                            legacyLine(u"4"_s, u"Диплом"_s, u"А"_s, u"4"_s)}));
        const QString reg = docLine(u"9"_s, u"3"_s, u"Б"_s, u"9"_s, u"1"_s);
        const QString a = file(u"a.diplom"_s, {reg});
        ScriptedOperator op;
        op.correctionAnswers.enqueue(std::nullopt);
        // Aborting one source does not fail the merge; the register file after it is still added.
        QCOMPARE(merge(op, {t, a}), MergeOutcome::Merged);
        const QStringList lines = resultLines(path(u"out.diplom"_s));
        QCOMPARE(lines.size(), 3);
        // \x0F separates the fields, so this checks that the whole first field is "1".
        QVERIFY(lines.at(0).startsWith(u"1\x0F"_s));
        QVERIFY(lines.at(1).startsWith(u"2\x0F"_s));
        QCOMPARE(lines.at(2), reg);
        // The operator is told which file was cut short and how much of it is missing, and the
        // merge report says the same.
        QCOMPARE(op.messages.size(), 1);
        const QString told = op.messages.at(0);
        QVERIFY2(told.contains(t) && told.contains(u"не вошли 2 из 4 записей"_s) &&
                     told.contains(path(u"out.diplom"_s)),
                 qPrintable(told));
        QCOMPARE(op.reportKinds, QList<ReportKind>{ReportKind::MergeCutShort});
        QCOMPARE(op.openedDocuments, QStringList{path(u"Error.txt"_s)});
        QVERIFY2(report().contains(t) && report().contains(u"не вошли 2 из 4 записей"_s),
                 qPrintable(report()));
        // The question came with the date of issue of the name's first record.
        QCOMPARE(op.corrections.size(), 1);
        QCOMPARE(op.corrections.at(0).issueDateText, u"30.06.2004"_s);
        QCOMPARE(op.corrections.at(0).listDate, std::optional<QDate>(QDate(2004, 6, 30)));
    }

    void oneQuestionPerNameForTheWholeMerge()
    {
        const QString t1 = file(
            u"t1.tarvik"_s, legacyFile({legacyLine(u"1"_s, u"Диплом"_s, u"А"_s, u"1"_s, u"2"_s),
                                        legacyLine(u"2"_s, u"Диплом"_s, u"А"_s, u"2"_s, u"2"_s)},
                                       u"Старое имя"_s));
        // A second file with the same unknown name; the answer given for the first file must serve
        // here too.
        const QString t2 = file(
            u"t2.tarvik"_s,
            legacyFile({legacyLine(u"3"_s, u"Диплом"_s, u"А"_s, u"3"_s, u"2"_s)}, u"Старое имя"_s));
        ScriptedOperator op;
        op.correctionAnswers.enqueue(5);
        QCOMPARE(merge(op, {t1, t2}), MergeOutcome::Merged);
        QCOMPARE(op.corrections.size(), 1);
        QCOMPARE(op.corrections.at(0).oldName, u"Старое имя"_s);
        QCOMPARE(op.corrections.at(0).issueDateText, u"30.06.2004"_s);
        QCOMPARE(op.corrections.at(0).listDate, std::optional<QDate>(QDate(2004, 6, 30)));
        QVERIFY(op.messages.isEmpty());
        const QStringList lines = resultLines(path(u"out.diplom"_s));
        QCOMPARE(lines.size(), 3);
        // The literal is split because a hex escape takes all the hex digits that follow: "\x0F5"
        // would be one character. The answered id 5 is stored as given, for the records of both
        // files.
        for (const QString& l : lines)
            QVERIFY(l.endsWith(u"\x0F"
                               "5"_s));
    }

    void failedSourceLeavesEarlierResultWhole()
    {
        const QString a = file(u"a.diplom"_s, {docLine(u"1"_s, u"3"_s, u"А"_s, u"1"_s, u"1"_s)});
        // An earlier result with recognisable contents; the merge may not touch it before the
        // sources have been read.
        writeBytes(path(u"out.diplom"_s), "OLD");
        ScriptedOperator op;
        RecordingProgress progress;
        const QString missing = path(u"missing.diplom"_s);
        QCOMPARE(mergeChosenFiles(m_classifiers, op, progress, {a, missing}, u"out"_s),
                 MergeOutcome::Failed);
        // The first source was readable, so this shows that a failure at a later one leaves no
        // partial result.
        QCOMPARE(readBytes(path(u"out.diplom"_s)), QByteArray("OLD"));
        QCOMPARE(op.messages.size(), 1);
        QVERIFY(op.messages.at(0).contains(missing));
        // Failure must hide the progress display as well, not only success.
        QVERIFY(!progress.shown);
    }

    void unwritableResultIsNamed()
    {
        const QString a = file(u"a.diplom"_s, {docLine(u"1"_s, u"3"_s, u"А"_s, u"1"_s, u"1"_s)});
        const QString b = file(u"b.diplom"_s, {docLine(u"2"_s, u"3"_s, u"А"_s, u"2"_s, u"1"_s)});
        ScriptedOperator op;
        // The folder does not exist, so the result cannot be created. The message names
        // out.diplom, with the extension that was added to the typed name.
        QCOMPARE(merge(op, {a, b}, u"no/such/folder/out"_s), MergeOutcome::Failed);
        QCOMPARE(op.messages.size(), 1);
        QVERIFY(op.messages.at(0).contains(u"out.diplom"_s));
    }

    // Registers, exchange files and older files merge alike, in the order given; any other
    // file is named and nothing is written.
    void exchangeFilesMergeAsRegisters()
    {
        ScriptedOperator op;
        const QString a = file(u"a.diplom"_s, {docLine(u"1"_s, u"3"_s, u"А"_s, u"1"_s, u"1"_s)});
        const QString old =
            file(u"old.tarvik"_s, legacyFile({legacyLine(u"7"_s, u"Диплом"_s, u"Б"_s, u"7"_s)}));
        const QList<QByteArray> exchanged{recordLine(
            {u"2"_s, u"0"_s, u"3"_s, u"Сидоров"_s, u"Сидор"_s, u"Сидорович"_s, u"2000"_s, u"2005"_s,
             u"30.06.2005"_s, u"В"_s, u"2"_s, u"-"_s, u"Спец"_s, u"Спз"_s, u"Квал"_s, u"1"_s})};
        QFile xml(path(u"x.xml"_s));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        // An empty string means that the file was written without an error.
        QCOMPARE(writeExchangeFile(xml, exchanged, m_classifiers), QString());
        // Closing flushes the data, so that the reader and the merge see the complete file.
        xml.close();
        // The merge is compared with what the exchange reader yields, not with the lines that were
        // written, so any change made by the round trip through XML does not matter here.
        const QList<QByteArray> readBack = readExchangeFile(xml.fileName(), m_classifiers, op).lines;
        QCOMPARE(readBack.size(), 1);

        QCOMPARE(merge(op, {xml.fileName(), a, old}), MergeOutcome::Merged);
        // The lines point into the file's bytes, which live as long as the reading does.
        const ReadRegisterResult merged = readRegisterFile(path(u"out.diplom"_s));
        const QList<QByteArray>& result = merged.lines;
        QCOMPARE(result.size(), 3);
        // Results 0, 1 and 2 follow the order of the sources: XML, register, older file.
        QCOMPARE(result.at(0), readBack.at(0));
        const ReadRegisterResult source = readRegisterFile(a);
        QCOMPARE(result.at(1), source.lines.at(0));
        QVERIFY(cp1251::decode(result.at(2)).startsWith(u"7"_s));

        // The contents are a valid register record, so only the extension .txt can be the reason
        // for the refusal.
        const QString notes =
            file(u"notes.txt"_s, {docLine(u"9"_s, u"3"_s, u"А"_s, u"9"_s, u"1"_s)});
        // Another result name, because out.diplom exists from the merge above and could not show
        // that nothing was written. The operator is reused too, hence the look at its last
        // message.
        QCOMPARE(merge(op, {a, notes}, u"out2"_s), MergeOutcome::Refused);
        QCOMPARE(op.messages.last(), u"Файл \""_s + QDir::toNativeSeparators(notes) +
                                         u"\" нельзя объединить: объединяются файлы реестра "
                                         u"(.diplom), файлы tarvik (.tarvik) и файлы XML (.xml)"_s);
        QVERIFY(!QFileInfo::exists(path(u"out2.diplom"_s)));
    }
};

// A core application without widgets is enough, because ScriptedOperator answers in place of the
// dialogs.
QTEST_GUILESS_MAIN(MergeTest)
#include "tst_merge.moc"
