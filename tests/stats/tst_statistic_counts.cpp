// The figures of the statistics chart: documents by type (in the report's order and naming)
// and year of issue (ascending), the same on one thread and on all.
#include "core/Parallel.h"
#include "register/RegisterState.h"
#include "stats/StatisticCounts.h"
#include "support/Fixtures.h"
#include "support/SmallClassifiers.h"

#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

QByteArray record(const QString& type, const QString& issued)
{
    return recordLine({u"1"_qs, u"0"_qs, type, u"Ф"_qs, u"И"_qs, u"О"_qs, u"2004"_qs, u"2009"_qs,
                       issued, u"АБ"_qs, u"1234567"_qs, u"-"_qs, u"Право"_qs, u""_qs, u""_qs,
                       u"1"_qs});
}

} // namespace

class StatisticCountsTest : public QObject
{
    Q_OBJECT

private:
    Classifiers m_classifiers = smallClassifiers();

private Q_SLOTS:
    void countsByTypeAndYear_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("every thread") << 0;
    }
    void countsByTypeAndYear()
    {
        QFETCH(int, threads);
        const ParallelScope scope(threads);
        RegisterState state;
        state.records = {
            record(u"0"_qs, u"30.06.2009"_qs),
            record(u"0"_qs, u"01.07.2008"_qs),
            record(u"0"_qs, u"15.02.2009"_qs),
            // Two positions of one name count as one type, as in the report.
            record(u"1"_qs, u"30.06.2010"_qs),
            record(u"2"_qs, u"30.06.2010"_qs),
            // A position outside the classifier (an import's -1) is named as the report names
            // it, with its stored text.
            record(u"-1"_qs, u"30.06.2010"_qs),
            // A date of issue that is no date is listed as it is stored.
            record(u"1"_qs, u"лето 2010"_qs),
            record(u"0"_qs, u""_qs),
        };
        const StatisticCounts counts = statisticCounts(state, m_classifiers);
        QCOMPARE(counts.types,
                 (QStringList{u"Диплом специалиста"_qs, u"Диплом бакалавра"_qs,
                              u"неизвестный тип документа (-1)"_qs}));
        QCOMPARE(counts.years,
                 (QStringList{QString(), u"2008"_qs, u"2009"_qs, u"2010"_qs, u"лето 2010"_qs}));
        QCOMPARE(counts.count,
                 (QList<QList<qsizetype>>{{1, 1, 2, 0, 0}, {0, 0, 0, 2, 1}, {0, 0, 0, 1, 0}}));
        QCOMPARE(counts.total, 8);
    }

    void sameOnOneThreadAndOnAll()
    {
        RegisterState state;
        for (int i = 0; i < 60000; ++i)
            state.records.append(record(QString::number((i * 7) % 5),
                                           u"01.01."_qs + QString::number(1990 + (i * 13) % 31)));
        const auto countedOn = [&](int threads) {
            const ParallelScope scope(threads);
            return statisticCounts(state, m_classifiers);
        };
        const StatisticCounts one = countedOn(1);
        const StatisticCounts all = countedOn(0);
        QCOMPARE(all.types, one.types);
        QCOMPARE(all.years, one.years);
        QCOMPARE(all.count, one.count);
        qsizetype sum = 0;
        for (const QList<qsizetype>& row : all.count)
            for (qsizetype n : row)
                sum += n;
        QCOMPARE(sum, qsizetype(state.records.size()));
        QCOMPARE(all.years.size(), 31);
    }
};

QTEST_MAIN(StatisticCountsTest)
#include "tst_statistic_counts.moc"
