// The printout of the document list as it is shown: the visible columns in their on-screen
// order with their captions, every row in display order, and every cell with its whole text.
// Cells wrap at spaces; the columns share the page width by their content, each at least as wide
// as its longest word where the page holds them all (a smaller font is tried first), so that
// dates, numbers and captions stay whole and only a word wider than a whole column breaks. The
// captions head every page and the register's name and the date the first; "Страница N из M"
// stands at each foot. Draws on any paint device: the preview, a printer, a PDF file or an image.
#pragma once

#include <QDate>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QRect>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QHeaderView;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace veritan {

class ListPrinter
{
public:
    // The columns come from header (hidden sections left out, moved ones in their visual
    // place); the rows from model. registerName and date head the first page.
    ListPrinter(const QAbstractItemModel& model, const QHeaderView& header, QString registerName,
                QDate date = QDate::currentDate());

    // A row of the list, or the part of it that one page holds when the row is taller than a
    // page: its wrapped lines from firstLine on.
    struct Slice
    {
        int row = 0;
        int firstLine = 0;
        int lineCount = 0;
    };

    // Everything placed for one page size on one device.
    struct Pages
    {
        QRect page;
        QFont font, bold, title;
        QList<int> x; // the edges of the columns, one more than there are columns
        int pad = 0;  // inside every cell, left and right
        int lineHeight = 0;
        int captionLines = 1;
        int headHeight = 0; // the register's name and the date, first page only
        int footHeight = 0;
        QStringList headLines;      // the register's name, wrapped
        QList<QList<Slice>> slices; // per page

        int count() const { return int(slices.size()); }
    };

    // What was drawn in one cell: the caption row has row -1.
    struct PrintedCell
    {
        int page = 0;
        int row = 0;
        int column = 0; // logical column of the model
        QRect rect;
        QStringList lines;
    };

    // Portrait when every column fits a portrait page at its full width, else landscape.
    QPageLayout::Orientation preferredOrientation(const QPagedPaintDevice& device) const;

    Pages layOut(const QPaintDevice& device, const QRect& page) const;
    // One page; the cells drawn are appended to cells when it is given.
    void paintPage(QPainter& painter, const Pages& pages, int pageIndex,
                   QList<PrintedCell>* cells = nullptr) const;
    // Every page on device; the number of pages, or 0 when the device cannot be painted on.
    int print(QPagedPaintDevice& device, QList<PrintedCell>* cells = nullptr) const;

    // The date line of the first page: "Дата печати: dd.MM.yyyy".
    QString dateText() const;

private:
    QString text(int row, int column) const;
    QString caption(int column) const;
    QList<int> columnWidths(const QPaintDevice& device, const QFont& font, const QFont& bold,
                            int pageWidth, int pad, bool* wordsFit) const;

    const QAbstractItemModel& m_model;
    QList<int> m_columns; // logical indices in visual order
    QString m_registerName;
    QDate m_date;
};

} // namespace veritan
