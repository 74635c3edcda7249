// The chart beside the statistics report: the documents of the register by year of issue,
// one bar per year, stacked by document type. Drawn in the window, on paper and into pictures.
#pragma once

#include "stats/StatisticCounts.h"

#include <QChartView>
#include <QImage>

class QChart;
class QPainter;
class QRectF;

namespace veritan {

class StatisticsChart : public QChartView
{
    Q_OBJECT

public:
    explicit StatisticsChart(QWidget* parent = nullptr);

    void setCounts(const StatisticCounts& counts);
    const StatisticCounts& counts() const { return m_counts; }

    // A new chart of counts, ready to be shown or drawn; the caller owns it.
    static QChart* makeChart(const StatisticCounts& counts);
    // The chart drawn into target as vectors: for printers and PDF.
    static void paint(const StatisticCounts& counts, QPainter& painter, const QRectF& target);
    static QImage image(const StatisticCounts& counts, const QSize& size);

    // "без года" for a record without a year of issue.
    static QString yearLabel(const QString& year);

private:
    StatisticCounts m_counts;
};

} // namespace veritan
