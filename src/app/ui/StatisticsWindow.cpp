/*
 * Extends the report window with a chart of the same register. After a report is read the counts
 * are fetched once and kept in the chart widget; the extra page and the PNG both draw from those
 * kept counts, so they match what the screen shows.
 */
#include "app/ui/StatisticsWindow.h"

#include "io/TextFile.h"
#include "stats/ui/StatisticsChart.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSplitter>

namespace veritan {

StatisticsWindow::StatisticsWindow(std::function<StatisticCounts()> counts, Operator& op,
                                   QWidget* parent)
    : ReportWindow(QStringLiteral("Статистика по файлу"), true, op, parent),
      m_counts(std::move(counts))
{
    setObjectName(QStringLiteral("StatisticsWindow"));
    m_chart = new StatisticsChart(this);
    contentRow().addWidget(m_chart);
    resize(1280, 700);
    contentRow().setSizes({620, 660});
}

void StatisticsWindow::reportLoaded()
{
    // Calling an empty std::function would throw, so a window made without one shows default
    // counts.
    m_chart->setCounts(m_counts ? m_counts() : StatisticCounts{});
}

QStringList StatisticsWindow::saveFilters() const
{
    QStringList filters = ReportWindow::saveFilters();
    // The insertion pushes the second base filter to index 2, where the next line replaces it.
    filters.insert(1, QStringLiteral("Диаграмма PNG (*.png)"));
    filters[2] = QStringLiteral("Отчет и диаграмма PDF (*.pdf)");
    return filters;
}

int StatisticsWindow::extraPageCount() const
{
    return 1;
}

void StatisticsWindow::paintExtraPage(QPainter& painter, const QRectF& area, int) const
{
    // The chart takes the page width at the proportions of the picture.
    const qreal height =
        std::min(area.height(), area.width() * PictureSize.height() / PictureSize.width());
    // An area 800 wide and 900 high gives a chart 800 * 1000 / 1600 = 500 high; one just 400 high
    // limits it to 400.
    StatisticsChart::paint(m_chart->counts(), painter,
                           QRectF(area.topLeft(), QSizeF(area.width(), height)));
}

QString StatisticsWindow::saveTo(const QString& path) const
{
    if (QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) != 0)
        return ReportWindow::saveTo(path);
    // Encoded in memory first, so a failed encoding returns before path is written.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(StatisticsChart::image(m_chart->counts(), PictureSize)))
        return cannotWriteMessage(path, writer.errorString());
    return writeFileAtomically(path, buffer.data(), OutputMode::asPrivateAs(this->path()));
}

} // namespace veritan
