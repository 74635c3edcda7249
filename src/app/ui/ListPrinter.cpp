#include "app/ui/ListPrinter.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace veritan {
namespace {

// From the largest size down, the first at which the longest word of every column fits; below
// the last one, words are broken wherever the column ends.
constexpr int PointSizes[] = {8, 7, 6};
constexpr int TitlePointSize = 10;

QString pageText(int page, int total)
{
    return QStringLiteral("Страница %1 из %2").arg(page).arg(total);
}

QString withoutTrailingSpace(QString s)
{
    qsizetype end = s.size();
    while (end > 0 && (s.at(end - 1).isSpace() || s.at(end - 1) == QChar::LineSeparator))
        --end;
    s.truncate(end);
    return s;
}

// The lines of text broken to width, at word ends where it can and inside a word where a word
// is wider than the column. Nothing of the text is left out.
QStringList wrapped(const QString& text, const QFont& font, const QPaintDevice& device, int width)
{
    if (text.isEmpty())
        return {QString()};
    const QFontMetrics metrics(font, &device);
    if (!text.contains(u'\n') && metrics.horizontalAdvance(text) <= width)
        return {text};
    QString t = text;
    t.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(t, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        lines.append(withoutTrailingSpace(t.mid(line.textStart(), line.textLength())));
    }
    layout.endLayout();
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

qreal longestWord(const QString& text, const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

// Adds extra pixels to widths in proportion to weights (evenly where every weight is 0), so
// that the widths add up exactly.
void spread(QList<qint64>& widths, const QList<qint64>& weights, qint64 extra)
{
    if (extra <= 0 || widths.isEmpty())
        return;
    qint64 total = 0;
    for (qint64 w : weights)
        total += w;
    qint64 given = 0;
    for (qsizetype c = 0; c < widths.size(); ++c) {
        const qint64 share = total > 0 ? extra * weights.at(c) / total : extra / widths.size();
        widths[c] += share;
        given += share;
    }
    // What the rounding down left goes one pixel each to the columns that take a share.
    for (qsizetype c = 0; given < extra; c = (c + 1) % widths.size())
        if (total == 0 || weights.at(c) > 0) {
            ++widths[c];
            ++given;
        }
}

// The widths of the columns on a page of pageWidth. Every text in one line when all fit; else
// every column at least as wide as its longest word, the rest to the columns that wrap; and
// where even the words do not fit, the columns whose words are short keep them whole and only
// the widest columns are narrowed, all to one width, so that only their long words break.
QList<qint64> shareWidths(const QList<qint64>& need, const QList<qint64>& least, qint64 pageWidth)
{
    const qsizetype n = need.size();
    qint64 sumNeed = 0, sumLeast = 0;
    for (qsizetype c = 0; c < n; ++c) {
        sumNeed += need.at(c);
        sumLeast += least.at(c);
    }
    if (sumNeed <= pageWidth) {
        QList<qint64> widths = need;
        spread(widths, need, pageWidth - sumNeed);
        return widths;
    }
    if (sumLeast <= pageWidth) {
        QList<qint64> widths = least;
        QList<qint64> wraps(n);
        for (qsizetype c = 0; c < n; ++c)
            wraps[c] = need.at(c) - least.at(c);
        spread(widths, wraps, pageWidth - sumLeast);
        return widths;
    }
    // The largest width cap at which the columns, none wider than cap, fill the page.
    QList<qint64> sorted = least;
    std::sort(sorted.begin(), sorted.end());
    qint64 room = pageWidth;
    qint64 cap = 0;
    for (qsizetype k = 0; k < n; ++k) {
        cap = std::max<qint64>(0, room / (n - k));
        if (sorted.at(k) > cap)
            break;
        room -= sorted.at(k);
    }
    QList<qint64> widths(n), capped(n);
    qint64 used = 0;
    for (qsizetype c = 0; c < n; ++c) {
        widths[c] = std::min(least.at(c), cap);
        capped[c] = least.at(c) > cap ? 1 : 0;
        used += widths.at(c);
    }
    spread(widths, capped, pageWidth - used);
    return widths;
}

QFont sized(const QFont& base, int points, bool bold)
{
    QFont f = base;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

int verticalPad(int lineHeight)
{
    return qMax(1, lineHeight / 6);
}

} // namespace

ListPrinter::ListPrinter(const QAbstractItemModel& model, const QHeaderView& header,
                         QString registerName, QDate date)
    : m_model(model), m_registerName(std::move(registerName)), m_date(date)
{
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (logical < 0 || header.isSectionHidden(logical))
            continue;
        m_columns.append(logical);
    }
}

QString ListPrinter::text(int row, int column) const
{
    return m_model.index(row, column).data().toString();
}

QString ListPrinter::caption(int column) const
{
    return m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString ListPrinter::dateText() const
{
    return QStringLiteral("Дата печати: ") + m_date.toString(QStringLiteral("dd.MM.yyyy"));
}

QList<int> ListPrinter::columnWidths(const QPaintDevice& device, const QFont& font,
                                     const QFont& bold, int pageWidth, int pad,
                                     bool* wordsFit) const
{
    const QFontMetricsF metrics(font, &device);
    const QFontMetricsF boldMetrics(bold, &device);
    const qsizetype n = m_columns.size();
    // What each column needs for its longest text in one line, and at least, for its longest
    // word. Widths are rounded up and given a pixel to spare: a word measured as wide as its
    // column must still stand in one line when the line is laid out.
    const auto pixels = [pad](qreal width) { return qint64(std::ceil(width)) + 1 + 2 * pad; };
    QList<qint64> need(n), least(n);
    for (qsizetype c = 0; c < n; ++c) {
        const QString head = caption(m_columns.at(c));
        qreal full = boldMetrics.horizontalAdvance(head);
        qreal word = longestWord(head, boldMetrics);
        for (int row = 0; row < m_model.rowCount(); ++row) {
            const QString cell = text(row, m_columns.at(c));
            full = std::max(full, metrics.horizontalAdvance(cell));
            word = std::max(word, longestWord(cell, metrics));
        }
        const qreal minimum = metrics.averageCharWidth() * 2;
        need[c] = pixels(std::max(full, minimum));
        least[c] = pixels(std::max(word, minimum));
    }
    const QList<qint64> widths = shareWidths(need, least, pageWidth);
    qint64 sumLeast = 0;
    for (qint64 l : std::as_const(least))
        sumLeast += l;
    *wordsFit = sumLeast <= pageWidth;
    QList<int> out;
    out.reserve(n);
    for (qint64 w : widths)
        out.append(int(w));
    return out;
}

QPageLayout::Orientation ListPrinter::preferredOrientation(const QPagedPaintDevice& device) const
{
    const QFont font = sized(QFont(), PointSizes[0], false);
    const QFont bold = sized(QFont(), PointSizes[0], true);
    const QFontMetrics metrics(font, &device);
    const int pad = qMax(2, metrics.averageCharWidth() * 2 / 3);
    QPageLayout portrait = device.pageLayout();
    portrait.setOrientation(QPageLayout::Portrait);
    const int portraitWidth = portrait.paintRectPixels(device.logicalDpiX()).width();
    // Every text in one line on a portrait page: portrait holds more rows. Else landscape
    // wraps fewer cells.
    qint64 needed = 0;
    for (int c : m_columns) {
        qint64 full = QFontMetrics(bold, &device).horizontalAdvance(caption(c));
        for (int row = 0; row < m_model.rowCount(); ++row)
            full = std::max<qint64>(full, metrics.horizontalAdvance(text(row, c)));
        needed += full + 2 * pad;
    }
    return needed <= portraitWidth ? QPageLayout::Portrait : QPageLayout::Landscape;
}

ListPrinter::Pages ListPrinter::layOut(const QPaintDevice& device, const QRect& page) const
{
    Pages pages;
    pages.page = page;
    QList<int> widths;
    for (int points : PointSizes) {
        pages.font = sized(QFont(), points, false);
        pages.bold = sized(QFont(), points, true);
        pages.pad = qMax(2, QFontMetrics(pages.font, &device).averageCharWidth() * 2 / 3);
        bool wordsFit = false;
        widths = columnWidths(device, pages.font, pages.bold, page.width(), pages.pad, &wordsFit);
        if (wordsFit)
            break;
    }
    pages.x = {page.left()};
    for (int w : std::as_const(widths))
        pages.x.append(pages.x.last() + w);

    const QFontMetrics metrics(pages.font, &device);
    pages.lineHeight = metrics.lineSpacing();
    const int vpad = verticalPad(pages.lineHeight);
    auto cellWidth = [&](qsizetype c) { return pages.x.at(c + 1) - pages.x.at(c) - 2 * pages.pad; };

    for (qsizetype c = 0; c < m_columns.size(); ++c)
        pages.captionLines = std::max(
            pages.captionLines,
            int(wrapped(caption(m_columns.at(c)), pages.bold, device, cellWidth(c)).size()));
    const int captionHeight = pages.captionLines * pages.lineHeight + 2 * vpad;

    // The register's name at the left, the date at the right of the first page's head.
    pages.title = sized(QFont(), TitlePointSize, true);
    const QFontMetrics titleMetrics(pages.title, &device);
    const int dateWidth = metrics.horizontalAdvance(dateText()) + 4 * pages.pad;
    pages.headLines =
        wrapped(m_registerName, pages.title, device, qMax(1, page.width() - dateWidth));
    pages.headHeight =
        int(pages.headLines.size()) * titleMetrics.lineSpacing() + pages.lineHeight / 2;
    pages.footHeight = pages.lineHeight + pages.lineHeight / 2;

    auto bodyHeight = [&](int pageIndex) {
        return page.height() - pages.footHeight - captionHeight -
               (pageIndex == 0 ? pages.headHeight : 0);
    };
    pages.slices.append(QList<Slice>());
    int used = 0;
    for (int row = 0; row < m_model.rowCount(); ++row) {
        int lines = 1;
        for (qsizetype c = 0; c < m_columns.size(); ++c)
            lines = std::max(
                lines,
                int(wrapped(text(row, m_columns.at(c)), pages.font, device, cellWidth(c)).size()));
        int first = 0;
        while (lines > 0) {
            const int page = pages.count() - 1;
            const int room = bodyHeight(page) - used;
            const int height = lines * pages.lineHeight + 2 * vpad;
            if (height <= room) {
                pages.slices.last().append({row, first, lines});
                used += height;
                break;
            }
            // A row that a fresh page holds goes there whole.
            if (used > 0 && height <= bodyHeight(page + 1)) {
                pages.slices.append(QList<Slice>());
                used = 0;
                continue;
            }
            // Taller than a page: its lines go on over the pages.
            int fit = (room - 2 * vpad) / pages.lineHeight;
            if (fit < 1 && used > 0) {
                pages.slices.append(QList<Slice>());
                used = 0;
                continue;
            }
            fit = std::max(fit, 1);
            pages.slices.last().append({row, first, fit});
            first += fit;
            lines -= fit;
            pages.slices.append(QList<Slice>());
            used = 0;
        }
    }
    if (pages.count() > 1 && pages.slices.last().isEmpty())
        pages.slices.removeLast();
    return pages;
}

void ListPrinter::paintPage(QPainter& painter, const Pages& pages, int pageIndex,
                            QList<PrintedCell>* cells) const
{
    const QPaintDevice& device = *painter.device();
    const QRect& page = pages.page;
    const int lh = pages.lineHeight;
    const int vpad = verticalPad(lh);
    painter.save();
    painter.setPen(QPen(Qt::black, 0));

    int top = page.top();
    if (pageIndex == 0) {
        painter.setFont(pages.title);
        const QFontMetrics title(pages.title, &device);
        for (qsizetype i = 0; i < pages.headLines.size(); ++i)
            painter.drawText(
                QPoint(page.left(), top + int(i) * title.lineSpacing() + title.ascent()),
                pages.headLines.at(i));
        painter.setFont(pages.font);
        const QFontMetrics metrics(pages.font, &device);
        painter.drawText(
            QPoint(page.right() - metrics.horizontalAdvance(dateText()), top + title.ascent()),
            dateText());
        top += pages.headHeight;
    }

    auto drawCell = [&](int row, qsizetype c, int y, int height, const QStringList& lines,
                        const QFont& font) {
        const QRect rect(pages.x.at(c), y, pages.x.at(c + 1) - pages.x.at(c), height);
        if (row < 0)
            painter.fillRect(rect, QColor(232, 232, 232));
        painter.drawRect(rect);
        painter.setFont(font);
        const QFontMetrics metrics(font, &device);
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(
                QPoint(rect.left() + pages.pad, y + vpad + int(i) * lh + metrics.ascent()),
                lines.at(i));
        if (cells)
            cells->append({pageIndex, row, m_columns.at(c), rect, lines});
    };
    auto cellWidth = [&](qsizetype c) { return pages.x.at(c + 1) - pages.x.at(c) - 2 * pages.pad; };

    // The captions head every page.
    const int captionHeight = pages.captionLines * lh + 2 * vpad;
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        drawCell(-1, c, top, captionHeight,
                 wrapped(caption(m_columns.at(c)), pages.bold, device, cellWidth(c)), pages.bold);
    top += captionHeight;

    for (const Slice& slice : pages.slices.value(pageIndex)) {
        const int height = slice.lineCount * lh + 2 * vpad;
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const QStringList lines =
                wrapped(text(slice.row, m_columns.at(c)), pages.font, device, cellWidth(c));
            drawCell(slice.row, c, top, height, lines.mid(slice.firstLine, slice.lineCount),
                     pages.font);
        }
        top += height;
    }

    painter.setFont(pages.font);
    const QRect foot(page.left(), page.bottom() - lh, page.width(), lh);
    painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                     pageText(pageIndex + 1, pages.count()));
    painter.restore();
}

int ListPrinter::print(QPagedPaintDevice& device, QList<PrintedCell>* cells) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    const Pages pages = layOut(device, QRect(0, 0, device.width(), device.height()));
    for (int p = 0; p < pages.count(); ++p) {
        if (p > 0 && !device.newPage())
            return p;
        paintPage(painter, pages, p, cells);
    }
    painter.end();
    return pages.count();
}

} // namespace veritan
