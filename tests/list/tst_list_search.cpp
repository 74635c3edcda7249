// The search of the document list: the rows looked through on several threads give the first
// hit in display order, as a plain walk does, from every position and round to the first row;
// the search on a thread of its own gives the same, works on its own copies while the register
// changes, and once stopped or replaced never delivers.
#include "core/Parallel.h"
#include "io/Cp1251.h"
#include "list/BackgroundSearch.h"
#include "list/ListSearch.h"
#include "list/RecordCells.h"
#include "support/Fixtures.h"
#include "support/SmallClassifiers.h"

#include <QSignalSpy>
#include <QTest>

#include <numeric>
#include <vector>

using namespace veritan;
using namespace veritan::test;

namespace {

// Rows whose surname is "Иванов" followed by the row's number; every 37th row is
// "Замыкающий", so hits lie in every piece of any size.
QList<QByteArray> rowsOf(int count)
{
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i) {
        const QString surname = i % 37 == 36 ? u"Замыкающий"_qs : u"Иванов"_qs + QString::number(i);
        lines.append(recordLine({QString::number(i), u"0"_qs, u"0"_qs, surname, u"Иван"_qs,
                                 u"Иванович"_qs, u"2004"_qs, u"2009"_qs, u"30.06.2009"_qs, u"АБ"_qs,
                                 QString::number(100000 + i), u"-"_qs, u"Право"_qs, u"-"_qs,
                                 u"Юрист"_qs, u"1"_qs}));
    }
    return lines;
}

// Display order: the records backwards, so that rows and records differ.
std::vector<quint32> backwards(qsizetype count)
{
    std::vector<quint32> order(static_cast<size_t>(count));
    std::iota(order.rbegin(), order.rend(), quint32(0));
    return order;
}

// The first row from from on, then from the first row, whose surname cell holds the needle:
// what the search must find, walked row by row.
std::optional<SearchHit> plainSearch(const QList<QByteArray>& lines, const RecordCells& cells,
                                     const std::vector<quint32>& order, QByteArrayView needle,
                                     qsizetype from)
{
    for (const qsizetype start : {from, qsizetype(0)})
        for (qsizetype row = start; row < qsizetype(order.size()); ++row)
            if (cp1251::containsFolded(cells.cellOfLine(lines.at(order[size_t(row)]), 3), needle))
                return SearchHit{row, 3};
    return std::nullopt;
}

} // namespace

class ListSearchTest : public QObject
{
    Q_OBJECT

    const Classifiers m_classifiers = smallClassifiers();
    const std::vector<int> m_columns{3};

private Q_SLOTS:
    void firstHitInDisplayOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("one thread") << 1 << 0;
        QTest::newRow("four threads, pieces of 5") << 4 << 5;
        QTest::newRow("eight threads, pieces of 100") << 8 << 100;
        QTest::newRow("as the program cuts them") << 0 << 0;
    }
    void firstHitInDisplayOrder()
    {
        QFETCH(int, threads);
        QFETCH(int, pieceSize);
        const ParallelScope scope(threads, pieceSize);
        const QList<QByteArray> lines = rowsOf(1000);
        const RecordCells cells(m_classifiers);
        const std::vector<quint32> order = backwards(lines.size());
        for (const QString& text : {u"замыкающий"_qs, u"иванов99"_qs, u"иванов7"_qs, u"петров"_qs})
            for (const qsizetype from : {0, 1, 36, 37, 500, 962, 999, 1000, 5000}) {
                const QByteArray needle = *searchNeedle(text);
                const auto hit = findAround(lines, cells, order, m_columns, needle, from);
                const auto expected = plainSearch(lines, cells, order, needle, from);
                QCOMPARE(hit.has_value(), expected.has_value());
                if (hit)
                    QVERIFY2(hit->row == expected->row && hit->column == expected->column,
                             qPrintable(text + u' ' + QString::number(from)));
            }
    }

    void backgroundSearchFindsWhatTheWindowWould()
    {
        QList<QByteArray> lines = rowsOf(3000);
        const RecordCells cells(m_classifiers);
        const std::vector<quint32> order = backwards(lines.size());
        const QByteArray needle = *searchNeedle(u"Замыкающий"_qs);
        const auto expected = plainSearch(lines, cells, order, needle, 100);
        BackgroundSearch search;
        QSignalSpy finished(&search, &BackgroundSearch::finished);
        search.start(needle, 100, lines, {}, cells, order, m_columns);
        // The register changes at once: the search goes on with what it was given.
        lines.clear();
        QVERIFY(finished.wait(5000));
        QVERIFY(!search.isRunning());
        const auto hit = finished.first().first().value<std::optional<SearchHit>>();
        QVERIFY(hit && expected);
        QCOMPARE(hit->row, expected->row);
    }

    void stoppedOrReplacedSearchNeverDelivers()
    {
        const QList<QByteArray> lines = rowsOf(3000);
        const RecordCells cells(m_classifiers);
        const std::vector<quint32> order = backwards(lines.size());
        BackgroundSearch search;
        QSignalSpy finished(&search, &BackgroundSearch::finished);
        search.start(*searchNeedle(u"Иванов"_qs), 0, lines, {}, cells, order, m_columns);
        search.stop();
        QVERIFY(!search.isRunning());
        // A search replaced by the next one: only the second is delivered.
        search.start(*searchNeedle(u"Иванов1"_qs), 0, lines, {}, cells, order, m_columns);
        search.start(*searchNeedle(u"Замыкающий"_qs), 0, lines, {}, cells, order, m_columns);
        QVERIFY(finished.wait(5000));
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        const auto hit = finished.first().first().value<std::optional<SearchHit>>();
        QVERIFY(hit);
        QCOMPARE(hit->row,
                 plainSearch(lines, cells, order, *searchNeedle(u"Замыкающий"_qs), 0)->row);
    }
};

QTEST_GUILESS_MAIN(ListSearchTest)
#include "tst_list_search.moc"
