// The printout of the document list as it is shown: the visible columns in their on-screen
// order with their captions, every row in display order, the register's title on each page and
// "Страница N из M" at its foot. Draws on any paint device: the preview, a printer, a PDF file
// or an image.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QAbstractItemModel;
class QHeaderView;
class QPagedPaintDevice;
class QPainter;

namespace veritan {

class ListPrinter
{
public:
    // The columns and their widths come from header (hidden sections left out, moved ones in
    // their visual place); the rows from model.
    ListPrinter(const QAbstractItemModel& model, const QHeaderView& header, QString title);

    // Pages needed for a page of the given size, drawn with painter's device.
    int pageCount(QPainter& painter, const QRect& page) const;
    void paintPage(QPainter& painter, const QRect& page, int pageIndex, int pageTotal) const;
    // Every page on device; the number of pages, or 0 when the device cannot be painted on.
    int print(QPagedPaintDevice& device) const;

private:
    struct Layout
    {
        int lineHeight;
        int headerHeight;
        int footerHeight;
        int rowsPerPage;
    };
    Layout layout(QPainter& painter, const QRect& page) const;
    void setFont(QPainter& painter) const;

    const QAbstractItemModel& m_model;
    QList<int> m_columns; // logical indices in visual order
    QList<int> m_widths;  // their widths on screen
    QString m_title;
};

} // namespace veritan
