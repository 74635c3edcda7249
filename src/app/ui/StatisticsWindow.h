// The statistics report with its chart beside it: the counts by year of issue and document
// type, printed on a page of its own after the report and saved as a PNG picture or with the
// report in a PDF.
#pragma once

#include "app/ui/ReportWindow.h"
#include "stats/StatisticCounts.h"

#include <functional>

namespace veritan {

class StatisticsChart;

class StatisticsWindow final : public ReportWindow
{
    Q_OBJECT

public:
    // counts gives the figures of the open register each time a report is shown.
    StatisticsWindow(std::function<StatisticCounts()> counts, Operator& op,
                     QWidget* parent = nullptr);

    StatisticsChart& chart() { return *m_chart; }

    // ".png" the chart as a picture; ".pdf" the report and the chart; else the report's bytes.
    QString saveTo(const QString& path) const override;

    static constexpr QSize PictureSize{1600, 1000};

protected:
    QStringList saveFilters() const override;
    int extraPageCount() const override;
    void paintExtraPage(QPainter& painter, const QRectF& area, int index) const override;
    void reportLoaded() override;

private:
    std::function<StatisticCounts()> m_counts;
    StatisticsChart* m_chart = nullptr;
};

} // namespace veritan
