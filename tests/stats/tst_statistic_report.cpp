// The statistics report: its layout, the grouping and order of its lines, records whose type or
// institution the classifiers cannot name, and the command that writes and opens it.
#include "core/Parallel.h"
#include "core/Progress.h"
#include "io/Cp1251.h"
#include "records/RegisterRebuild.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "stats/CombinationCounts.h"
#include "stats/StatisticCounts.h"
#include "stats/StatisticReport.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"
#include "support/SmallClassifiers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

QByteArray record(const QString& type, const QString& school, const QString& stop,
                  const QString& spec)
{
    return recordLine({u"1"_qs, u"0"_qs, type, u"Ф"_qs, u"И"_qs, u"О"_qs, u"2004"_qs, stop,
                       u"30.06.2009"_qs, u"АБ"_qs, u"1234567"_qs, u"-"_qs, spec, u""_qs, u""_qs,
                       school});
}

// The register behind tests/data/stats/vuz_report_expected.txt.
QList<QByteArray> reportFixture()
{
    return {
        // Years 2009, 2008, 2009 of one type and institution; two specialities in 2009.
        record(u"0"_qs, u"1"_qs, u"2009"_qs, u"Экономика"_qs),
        record(u"0"_qs, u"1"_qs, u"2008"_qs, u"Экономика"_qs),
        record(u"0"_qs, u"1"_qs, u"2009"_qs, u"Право"_qs),
        record(u"0"_qs, u"5"_qs, u"2009"_qs, u"Экономика"_qs),
        // An institution id the classifier lacks; two positions of one type name.
        record(u"1"_qs, u"99"_qs, u"2010"_qs, u"Право"_qs),
        record(u"2"_qs, u"99"_qs, u"2010"_qs, u"Право"_qs),
        // A type position outside the classifier and an institution that is no id.
        record(u"17"_qs, u"1"_qs, u"2010"_qs, u"Право"_qs),
        record(u"0"_qs, u"abc"_qs, u"2010"_qs, u"Право"_qs),
        // A year of completion longer than four characters is grouped by its whole text.
        record(u"1"_qs, u"5"_qs, u"2010 г."_qs, u"Право"_qs),
        record(u"1"_qs, u"5"_qs, u"2010"_qs, u"Право"_qs),
    };
}

class RecordingProgress final : public Progress
{
public:
    void show(const QString& text) override { events.append(u"show "_qs + text); }
    void hide() override { events.append(u"hide"_qs); }
    void setPosition(int position) override { positions.append(position); }
    QStringList events;
    QList<int> positions;
};

const QDateTime MadeAt(QDate(2010, 3, 5), QTime(9, 7));

} // namespace

class StatisticReportTest : public QObject
{
    Q_OBJECT

private:
    Classifiers m_classifiers = smallClassifiers();

private Q_SLOTS:
    void reportLayout()
    {
        QTemporaryDir folder;
        RegisterState state;
        state.fileName = u"/data/vuz.diplom"_qs;
        state.records = reportFixture();
        RecordingProgress progress;

        const StatisticReportResult report =
            writeStatisticReport(state, m_classifiers, progress, MadeAt, folder.path());

        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QCOMPARE(report.path, folder.filePath(u"Сводная информация по vuz.diplom.txt"_qs));
        QCOMPARE(readBytes(report.path),
                 readBytes(testDataPath(u"stats/vuz_report_expected.txt"_qs)));
        QCOMPARE(progress.positions, (QList<int>{0, 2, 5, 8, 11, 14, 16, 19, 22, 25}));
    }

    // The command line counts the records as the rebuild after the open walks them, a piece at
    // a time, under numbers of their own; the report is the one counted after the rebuild, byte
    // for byte, on one thread and on several, the records cut every way. Among the records:
    // institutions and years that only look alike as numbers ("007" and "7"), specialities that
    // share their length and first and last eight bytes, or differ in one byte anywhere, short
    // lines whose fields lie near their ends, texts that are no numbers, and more years than
    // one thread packs.
    void countedAlongTheRebuild_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("one thread") << 1 << 0;
        QTest::newRow("four threads, pieces of 3") << 4 << 3;
        QTest::newRow("eight threads, pieces of 1") << 8 << 1;
    }
    void countedAlongTheRebuild()
    {
        QFETCH(int, threads);
        QFETCH(int, pieceSize);
        QList<QByteArray> records = reportFixture();
        for (int i = 0; i < 4; ++i) {
            records.append(
                record(u"0"_qs, u"007"_qs, u"2009"_qs, u"Экономика права предприятий"_qs));
            records.append(
                record(u"0"_qs, u"7"_qs, u"02009"_qs, u"Экономика труда предприятий"_qs));
            records.append(record(u"0"_qs, u"7"_qs, u"2009"_qs, u"Экономика права предприятий"_qs));
            records.append(record(u"0"_qs, u"7"_qs, u"2009"_qs, u"Экономика труда предприятий"_qs));
            // Numbers too large to be packed with the others: counted apart, merged alike.
            records.append(
                record(u"0"_qs, u"123456789"_qs, u"99999"_qs, u"Экономика труда предприятий"_qs));
            records.append(record(u"1"_qs, u""_qs, u""_qs, u""_qs));
            records.append(record(u"x"_qs, u"7"_qs, u"2009"_qs, u"Экономика труда предприятий"_qs));
            records.append(cp1251::encode(u"2\x0F0\x0F0"_qs));
            records.append(cp1251::encode(u"2\x0F0\x0F12"_qs));
            records.append(cp1251::encode(u"12345\x0F6\x0F12"_qs));
            records.append(cp1251::encode(u"1\x0F2\x0F1\x0F4\x0F5\x0F6\x0F7\x0F8"_qs));
        }
        // Specialities of every length the comparison takes apart, each beside one that differs
        // from it in a single byte, at every place in turn.
        for (const int length : {1, 7, 8, 15, 16, 17, 31, 33, 48, 63, 64, 65, 80}) {
            const QString base = QString(length, u'ж');
            for (int at = 0; at < length; ++at) {
                QString other = base;
                other[at] = u'з';
                records.append(record(u"0"_qs, u"7"_qs, u"2009"_qs, base));
                records.append(record(u"0"_qs, u"7"_qs, u"2009"_qs, other));
            }
        }
        // More years than the packed numbers of a thread hold: the rest are counted apart.
        for (int year = 1700; year < 2000; ++year)
            records.append(record(u"0"_qs, u"7"_qs, QString::number(year), u"Экономика"_qs));
        QTemporaryDir folder;
        RegisterState state;
        state.fileName = u"/data/vuz.diplom"_qs;
        state.records = records;
        NullProgress progress;
        ScriptedOperator op;
        const ParallelScope scope(threads, pieceSize);
        CombinationCounter counter(m_classifiers);
        rebuildRegister(state, m_classifiers, progress, op, folder.path(), RedrawPass::Redraw,
                        KeyIndexPass::Later, &counter);
        const CombinationCounts counted = counter.result();
        QCOMPARE(statisticReportContent(state, m_classifiers, MadeAt, progress, &counted),
                 statisticReportContent(state, m_classifiers, MadeAt, progress));

        // The combinations as a plain walk over the records in order finds them.
        QList<QByteArrayList> expected; // type key, institution, year, speciality, count
        for (const QByteArray& line : std::as_const(state.records)) {
            const RecordFieldViews f = splitRecordViews(line);
            const auto position = parseInt(f[DocType]);
            const auto name = position ? m_classifiers.docTypeName(*position) : std::nullopt;
            const QByteArrayList key{name ? cp1251::encode(*name) : missingTypeKey(f[DocType]),
                                     f[School].toByteArray(), f[CompletionYear].toByteArray(),
                                     f[Speciality].toByteArray()};
            qsizetype k = 0;
            while (k < expected.size() && expected[k].mid(0, 4) != key)
                ++k;
            if (k == expected.size())
                expected.append(key + QByteArrayList{"0"});
            expected[k][4] = QByteArray::number(expected[k][4].toInt() + 1);
        }
        QList<QByteArrayList> found;
        for (const RecordCombination& c : counted.combinations)
            found.append({counted.types.at(c.type), c.school.toByteArray(), c.year.toByteArray(),
                          c.speciality.toByteArray(), QByteArray::number(c.count)});
        QCOMPARE(found, expected);
    }

    // A type field that is no position of the classifier is a type of its own, named as missing
    // from the classifier, in the report as in the chart; even when its text is a type's name.
    void typeFieldThatIsNoPositionIsNamedMissing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("the name of a type") << u"Диплом специалиста"_qs;
        QTest::newRow("a position outside the classifier") << u"17"_qs;
        QTest::newRow("empty") << QString();
    }
    void typeFieldThatIsNoPositionIsNamedMissing()
    {
        QFETCH(QString, stored);
        RegisterState state;
        state.fileName = u"/data/vuz.diplom"_qs;
        state.records = {record(u"0"_qs, u"1"_qs, u"2009"_qs, u"Право"_qs),
                         record(stored, u"1"_qs, u"2009"_qs, u"Право"_qs)};
        NullProgress progress;

        const QString report =
            cp1251::decode(statisticReportContent(state, m_classifiers, MadeAt, progress));

        const QString missing = Classifiers::missingDocTypeName(stored);
        const QString school =
            u"     #1 \"Университет \"Север\" & Ко\" всего документов - 1\r\n"_qs;
        QVERIFY2(report.contains(
                     u"\r\n  #1 \"Диплом специалиста\" всего учебных заведений: 1\r\n"_qs + school),
                 qPrintable(report));
        QVERIFY2(report.contains(u"\r\n  #2 \""_qs + missing +
                                 u"\" всего учебных заведений: 1\r\n"_qs + school),
                 qPrintable(report));
        QCOMPARE(statisticCounts(state, m_classifiers).types,
                 (QStringList{u"Диплом специалиста"_qs, missing}));
    }

    void reportFileName_data()
    {
        QTest::addColumn<QString>("registerPath");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows path")
            << u"D:\\data\\vuz.diplom"_qs << u"Сводная информация по vuz.diplom.txt"_qs;
        QTest::newRow("every dot of the name kept")
            << u"/home/op/uni.2009.diplom"_qs << u"Сводная информация по uni.2009.diplom.txt"_qs;
    }
    void reportFileName()
    {
        QFETCH(QString, registerPath);
        QFETCH(QString, name);
        QCOMPARE(statisticReportFileName(registerPath), name);
    }

    void commandWritesInTheWorkingFolderAndOpensTheReport()
    {
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        RegisterState state;
        state.fileName = u"/data/vuz.diplom"_qs;
        state.records = reportFixture();
        ScriptedOperator op;
        RecordingProgress progress;

        const QString path = showStatisticReport(state, m_classifiers, op, progress);

        QDir::setCurrent(before);
        QCOMPARE(path, QDir(folder.path()).filePath(u"Сводная информация по vuz.diplom.txt"_qs));
        QCOMPARE(op.openedDocuments, QStringList{path});
        QVERIFY(op.messages.isEmpty());
        QCOMPARE(progress.events,
                 (QStringList{u"show Сбор информации о документах"_qs, u"hide"_qs}));
        QVERIFY(readBytes(path).startsWith("                  "));
    }

    void commandThatCannotWriteOpensNothing()
    {
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        // A folder of the report's name: no file can be written there, whoever runs this.
        const QString name = u"Сводная информация по vuz.diplom.txt"_qs;
        QVERIFY(QDir(folder.path()).mkdir(name));
        RegisterState state;
        state.fileName = u"/data/vuz.diplom"_qs;
        state.records = reportFixture();
        ScriptedOperator op;
        RecordingProgress progress;

        const QString path = showStatisticReport(state, m_classifiers, op, progress);

        QDir::setCurrent(before);
        QVERIFY(path.isEmpty());
        QVERIFY(op.openedDocuments.isEmpty());
        QCOMPARE(op.messages.size(), 1);
        QVERIFY2(
            op.messages.first().startsWith(u"Отчет не сформирован. Не удалось записать файл"_qs) &&
                op.messages.first().contains(name),
            qPrintable(op.messages.first()));
        QCOMPARE(progress.events.last(), u"hide"_qs);
        QVERIFY(QFileInfo(QDir(folder.path()).filePath(name)).isDir());
    }
};

QTEST_GUILESS_MAIN(StatisticReportTest)
#include "tst_statistic_report.moc"
