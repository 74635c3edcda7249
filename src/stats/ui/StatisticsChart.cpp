#include "stats/ui/StatisticsChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QLegendMarker>
#include <QPainter>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>

namespace veritan {
namespace {

// The size in which a chart is laid out before it is scaled onto paper or into a picture, so
// that its texts keep their proportion to the bars.
constexpr qreal LayoutWidth = 700;
// The longest line of a type's name beside the bars; a longer name goes on in more lines, so
// that the legend never cuts it short.
constexpr qsizetype LegendLineLength = 24;
// Above this many years the year labels get a smaller font, so that upright labels stay apart.
constexpr qsizetype ManyYears = 25;

// A type's name for the legend: escaped for the legend's rich text, broken at spaces into lines
// of at most LegendLineLength characters (a longer word keeps a line of its own).
QString legendName(const QString& name)
{
    QStringList lines;
    QString line;
    for (const QString& word : name.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > LegendLineLength) {
            lines.append(line);
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines.append(line);
    QStringList escaped;
    for (const QString& l : std::as_const(lines))
        escaped.append(l.toHtmlEscaped());
    return escaped.join(QStringLiteral("<br>"));
}

// Whether every label is a plain year, short enough to stand level under its bar.
bool plainYears(const QStringList& labels)
{
    return std::all_of(labels.cbegin(), labels.cend(),
                       [](const QString& label) { return label.size() <= 4; });
}

} // namespace

StatisticsChart::StatisticsChart(QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("StatisticsChart"));
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(420, 320);
    // The view starts with a chart of its own, which it no longer owns once replaced.
    QChart* initial = chart();
    setChart(makeChart(m_counts));
    delete initial;
}

void StatisticsChart::setCounts(const StatisticCounts& counts)
{
    m_counts = counts;
    QChart* old = chart();
    setChart(makeChart(m_counts));
    delete old;
    // The figure under the pointer: type, year and count.
    const auto series = chart()->series();
    if (series.isEmpty())
        return;
    auto* bars = static_cast<QStackedBarSeries*>(series.first());
    for (QBarSet* set : bars->barSets())
        connect(set, &QBarSet::hovered, this, [this, set](bool on, int index) {
            if (!on) {
                QToolTip::hideText();
                return;
            }
            QToolTip::showText(QCursor::pos(),
                               set->label() + QStringLiteral(", ") +
                                   yearLabel(m_counts.years.value(index)) + QStringLiteral(": ") +
                                   QString::number(int(set->at(index))),
                               this);
        });
}

QString StatisticsChart::yearLabel(const QString& year)
{
    return year.trimmed().isEmpty() ? QStringLiteral("без года") : year;
}

QChart* StatisticsChart::makeChart(const StatisticCounts& counts)
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(QStringLiteral("Документы по годам выдачи и типам"));
    // The types are listed beside the bars, one per entry, long names in several lines.
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setShowToolTips(true);

    auto* series = new QStackedBarSeries;
    qsizetype highest = 0;
    QList<qsizetype> yearTotals(counts.years.size(), 0);
    for (qsizetype t = 0; t < counts.types.size(); ++t) {
        auto* set = new QBarSet(counts.types.at(t));
        for (qsizetype y = 0; y < counts.years.size(); ++y) {
            set->append(qreal(counts.at(t, y)));
            yearTotals[y] += counts.at(t, y);
        }
        series->append(set);
    }
    for (qsizetype total : std::as_const(yearTotals))
        highest = std::max(highest, total);
    chart->addSeries(series);
    const QList<QLegendMarker*> markers = chart->legend()->markers(series);
    for (qsizetype t = 0; t < markers.size() && t < counts.types.size(); ++t)
        markers.at(t)->setLabel(legendName(counts.types.at(t)));

    QStringList years;
    for (const QString& year : counts.years)
        years.append(yearLabel(year));
    auto* yearAxis = new QBarCategoryAxis;
    yearAxis->append(years);
    yearAxis->setTitleText(QStringLiteral("Год выдачи"));
    // Many years, or a label longer than a year ("без года"), stand upright, so that none is
    // cut to "20..." or to a bare ellipsis at the window's size.
    if (years.size() > 6 || !plainYears(years))
        yearAxis->setLabelsAngle(-90);
    if (years.size() > ManyYears) {
        QFont small = yearAxis->labelsFont();
        small.setPointSizeF(std::max<qreal>(6, small.pointSizeF() * 0.8));
        yearAxis->setLabelsFont(small);
    }
    chart->addAxis(yearAxis, Qt::AlignBottom);
    series->attachAxis(yearAxis);

    auto* countAxis = new QValueAxis;
    countAxis->setTitleText(QStringLiteral("Документов"));
    countAxis->setLabelFormat(QStringLiteral("%d"));
    countAxis->setRange(0, qreal(std::max<qsizetype>(highest, 1)));
    countAxis->applyNiceNumbers();
    // Whole numbers only: as many ticks as the range has units, up to the usual few.
    const qreal top = countAxis->max();
    if (top < 10)
        countAxis->setTickCount(int(top) + 1);
    chart->addAxis(countAxis, Qt::AlignLeft);
    series->attachAxis(countAxis);
    return chart;
}

void StatisticsChart::paint(const StatisticCounts& counts, QPainter& painter, const QRectF& target)
{
    if (target.isEmpty())
        return;
    const QSizeF size(LayoutWidth, LayoutWidth * target.height() / target.width());
    QGraphicsScene scene;
    QChart* chart = makeChart(counts);
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    // The chart lays itself out on the next pass of the event loop; drawn now, it must be
    // laid out at once.
    if (QGraphicsLayout* layout = chart->layout())
        layout->activate();
    scene.render(&painter, target, QRectF(QPointF(0, 0), size), Qt::IgnoreAspectRatio);
}

QImage StatisticsChart::image(const StatisticCounts& counts, const QSize& size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(counts, painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return picture;
}

} // namespace veritan
