#include "app/ui/ListPrinter.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPagedPaintDevice>
#include <QPainter>

namespace veritan {
namespace {

constexpr int FontPointSize = 7;

QString pageText(int page, int total)
{
    return QStringLiteral("Страница %1 из %2").arg(page).arg(total);
}

} // namespace

ListPrinter::ListPrinter(const QAbstractItemModel& model, const QHeaderView& header, QString title)
    : m_model(model), m_title(std::move(title))
{
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (logical < 0 || header.isSectionHidden(logical))
            continue;
        m_columns.append(logical);
        m_widths.append(qMax(1, header.sectionSize(logical)));
    }
}

void ListPrinter::setFont(QPainter& painter) const
{
    QFont font = painter.font();
    font.setPointSize(FontPointSize);
    painter.setFont(font);
}

ListPrinter::Layout ListPrinter::layout(QPainter& painter, const QRect& page) const
{
    setFont(painter);
    const QFontMetrics metrics(painter.font(), painter.device());
    Layout l;
    l.lineHeight = metrics.height() + metrics.height() / 3;
    l.headerHeight = 2 * l.lineHeight + l.lineHeight / 2; // title, then the captions
    l.footerHeight = l.lineHeight + l.lineHeight / 2;
    l.rowsPerPage = qMax(1, (page.height() - l.headerHeight - l.footerHeight) / l.lineHeight);
    return l;
}

int ListPrinter::pageCount(QPainter& painter, const QRect& page) const
{
    const Layout l = layout(painter, page);
    const int rows = m_model.rowCount();
    return qMax(1, (rows + l.rowsPerPage - 1) / l.rowsPerPage);
}

void ListPrinter::paintPage(QPainter& painter, const QRect& page, int pageIndex,
                            int pageTotal) const
{
    const Layout l = layout(painter, page);
    const QFontMetrics metrics(painter.font(), painter.device());
    const int pad = qMax(1, metrics.averageCharWidth() / 2);

    // The screen widths scaled so that the visible columns fill the page width.
    qint64 screenWidth = 0;
    for (int w : m_widths)
        screenWidth += w;
    QList<int> x{page.left()};
    for (qsizetype c = 0; c < m_widths.size(); ++c) {
        qint64 sum = 0;
        for (qsizetype k = 0; k <= c; ++k)
            sum += m_widths.at(k);
        x.append(page.left() + int(sum * page.width() / qMax<qint64>(1, screenWidth)));
    }

    painter.save();
    painter.setPen(Qt::black);
    QFont bold = painter.font();
    bold.setBold(true);

    const QRect titleRect(page.left(), page.top(), page.width(), l.lineHeight);
    painter.setFont(bold);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(m_title, Qt::ElideRight, page.width()));

    auto drawRow = [&](int top, auto textOf) {
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const QRect cellRect(x.at(c), top, x.at(c + 1) - x.at(c), l.lineHeight);
            painter.drawRect(cellRect);
            const QRect textRect = cellRect.adjusted(pad, 0, -pad, 0);
            const QFontMetrics fm(painter.font(), painter.device());
            painter.drawText(
                textRect, Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(textOf(m_columns.at(c)), Qt::ElideRight, qMax(0, textRect.width())));
        }
    };

    const int captionsTop = page.top() + l.lineHeight + l.lineHeight / 2;
    drawRow(captionsTop, [&](int column) {
        return m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    });
    setFont(painter);
    const int first = pageIndex * l.rowsPerPage;
    const int last = qMin(m_model.rowCount(), first + l.rowsPerPage);
    for (int row = first; row < last; ++row) {
        const int top = captionsTop + (row - first + 1) * l.lineHeight;
        drawRow(top, [&](int column) { return m_model.index(row, column).data().toString(); });
    }

    const QRect footRect(page.left(), page.bottom() - l.lineHeight, page.width(), l.lineHeight);
    painter.drawText(footRect, Qt::AlignRight | Qt::AlignVCenter,
                     pageText(pageIndex + 1, pageTotal));
    painter.restore();
}

int ListPrinter::print(QPagedPaintDevice& device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    const QRect page(0, 0, device.width(), device.height());
    const int total = pageCount(painter, page);
    for (int p = 0; p < total; ++p) {
        if (p > 0 && !device.newPage())
            return p;
        paintPage(painter, page, p, total);
    }
    painter.end();
    return total;
}

} // namespace veritan
