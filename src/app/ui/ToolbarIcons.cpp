/*
 * Paints each toolbar picture with vector strokes instead of loading image files. toolbarIcon()
 * makes a transparent pixmap for each of two sizes, scales the painter to a grid of 32 by 32 units
 * and lets drawImage() paint the chosen picture, so one set of coordinates serves both. The small
 * helpers for sheets, lines, badges and lenses set their own pen and brush and leave them set, so
 * code that draws after them must choose its colours again. Later shapes cover earlier ones, which
 * makes the drawing order part of each picture. columnsIcon() works apart from this, directly on a
 * grid of 16 units.
 */
#include "app/ui/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace veritan {
namespace {

const QColor Ink(0x3a, 0x46, 0x58);
const QColor Paper(0xfd, 0xfd, 0xfb);
const QColor Folder(0xe8, 0xb8, 0x4a);
const QColor Blue(0x2f, 0x6f, 0xc4);
const QColor Green(0x2e, 0x9b, 0x4f);
const QColor Red(0xc8, 0x3a, 0x32);

QPen inkPen(qreal width = 1.5)
{
    return QPen(Ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet of paper with a folded corner, the base of the file pictures.
void sheet(QPainter& p, const QRectF& r)
{
    const qreal fold = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(inkPen());
    p.setBrush(Paper);
    p.drawPath(path);
    // The crease runs down from the cut and then right to the edge. A polyline is not filled, so
    // the Paper brush has no effect here.
    p.drawPolyline(QPolygonF{QPointF(r.right() - fold, r.top()),
                             QPointF(r.right() - fold, r.top() + fold),
                             QPointF(r.right(), r.top() + fold)});
}

// Only the left, right and top of r count, so callers pass a height of 0. Lines are 3.5 units
// apart and every second one is 3 units shorter: for QRectF(9.5, 13, 11, 0) and a count of 3 they
// lie at y 13, 16.5 and 20 and end at x 20.5, 17.5 and 20.5.
void textLines(QPainter& p, const QRectF& r, int count)
{
    p.setPen(QPen(QColor(0x9a, 0xa4, 0xb2), 1.2));
    for (int i = 0; i < count; ++i) {
        const qreal y = r.top() + i * 3.5;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right() - (i % 2) * 3, y));
    }
}

// A round badge with a plus, minus or cross, at the lower right of a picture.
void badge(QPainter& p, const QPointF& c, const QColor& color, char sign)
{
    // The white rim sets the disc off from the picture below it. With the radius of 7.5 it reaches
    // 8.25 units from the centre, so a badge at (23, 23) ends at 31.25, inside the grid.
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(color);
    p.drawEllipse(c, 7.5, 7.5);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    // A plus is the minus stroke with an upright one added; a sign other than the three handled
    // leaves a plain disc.
    if (sign == '+' || sign == '-')
        p.drawLine(c + QPointF(-4, 0), c + QPointF(4, 0));
    if (sign == '+')
        p.drawLine(c + QPointF(0, -4), c + QPointF(0, 4));
    if (sign == 'x') {
        p.drawLine(c + QPointF(-3.2, -3.2), c + QPointF(3.2, 3.2));
        p.drawLine(c + QPointF(-3.2, 3.2), c + QPointF(3.2, -3.2));
    }
}

void magnifier(QPainter& p, const QPointF& c, qreal radius)
{
    p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap));
    // The handle comes first so that the lens covers its inner end. It starts about on the rim,
    // since 0.7 of the radius on both axes is about one radius along the diagonal: for centre 13
    // and radius 8 it runs from 18.6 to 27.4 on both axes.
    p.drawLine(c + QPointF(radius * 0.7, radius * 0.7), c + QPointF(radius * 1.8, radius * 1.8));
    p.setPen(inkPen(2));
    p.setBrush(QColor(0xd6, 0xe8, 0xfa));
    p.drawEllipse(c, radius, radius);
}

void drawImage(QPainter& p, ToolbarImage image)
{
    // There is no default branch: a value without a case would paint nothing and give a fully
    // transparent icon.
    switch (image) {
    case ToolbarImage::NewFile:
        sheet(p, QRectF(6, 3, 19, 25));
        textLines(p, QRectF(9.5, 13, 11, 0), 3);
        badge(p, QPointF(23, 23), Green, '+');
        break;
    case ToolbarImage::OpenFile: {
        p.setPen(inkPen());
        // The folder is built from back to front: the darker back, the sheet, then the lighter
        // front. The sheet reaches down to y 18 and the front begins at y 13, so the sheet's lower
        // part is hidden and it seems to stand inside.
        p.setBrush(Folder.darker(115));
        p.drawRoundedRect(QRectF(3, 7, 24, 19), 2, 2);
        sheet(p, QRectF(8, 4, 15, 14));
        QPainterPath front;
        front.moveTo(3, 26);
        front.lineTo(7.5, 13);
        front.lineTo(29.5, 13);
        front.lineTo(26, 26);
        front.closeSubpath();
        p.setPen(inkPen());
        // sheet() has left the Paper brush set, so the folder colour must be chosen again.
        p.setBrush(Folder);
        p.drawPath(front);
        break;
    }
    case ToolbarImage::SaveFile:
        p.setPen(inkPen());
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2.5, 2.5);
        p.setBrush(Paper);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(0xdd, 0xe3, 0xea));
        p.drawRect(QRectF(8, 17, 16, 11));
        p.setBrush(Ink);
        p.drawRect(QRectF(18, 6, 3, 5));
        break;
    case ToolbarImage::CloseFile:
        sheet(p, QRectF(6, 3, 19, 25));
        textLines(p, QRectF(9.5, 13, 11, 0), 3);
        badge(p, QPointF(23, 23), Red, 'x');
        break;
    case ToolbarImage::AddRecord:
    case ToolbarImage::DeleteRecord:
    case ToolbarImage::EditRecord: {
        // A card of the register: a row of fields.
        p.setPen(inkPen());
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(3, 7, 24, 17), 2, 2);
        p.setBrush(QColor(0xd6, 0xe8, 0xfa));
        p.drawRect(QRectF(3, 7, 24, 5));
        textLines(p, QRectF(6, 16, 16, 0), 2);
        if (image == ToolbarImage::AddRecord)
            badge(p, QPointF(24, 24), Green, '+');
        else if (image == ToolbarImage::DeleteRecord)
            badge(p, QPointF(24, 24), Red, '-');
        else {
            // The pencil is drawn lying along the x axis around the origin, then moved to (22, 21)
            // and turned by 45 degrees counterclockwise. Its tip at (-15, 0) lands near (11.4,
            // 31.6), at the lower left, and the other end points to the upper right.
            p.save();
            p.translate(22, 21);
            p.rotate(-45);
            p.setPen(inkPen(1.2));
            p.setBrush(Folder);
            p.drawRect(QRectF(-11, -2.5, 16, 5));
            p.setBrush(QColor(0xf0, 0xa0, 0x90));
            p.drawRect(QRectF(5, -2.5, 3, 5));
            p.setBrush(Ink);
            p.drawPolygon(QPolygonF{QPointF(-11, -2.5), QPointF(-15, 0), QPointF(-11, 2.5)});
            p.restore();
        }
        break;
    }
    case ToolbarImage::ContactFiles:
        sheet(p, QRectF(3, 3, 14, 18));
        // The second sheet overlaps the first between x 15 and 17, so it must come after it. The
        // arrow then uses the free space below the first sheet.
        sheet(p, QRectF(15, 11, 14, 18));
        p.setPen(QPen(Blue, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(7, 24), QPointF(12, 24));
        p.drawPolyline(QPolygonF{QPointF(10, 21.5), QPointF(12.5, 24), QPointF(10, 26.5)});
        break;
    case ToolbarImage::Statistics: {
        p.setPen(inkPen());
        p.drawLine(QPointF(4, 4), QPointF(4, 28));
        p.drawLine(QPointF(4, 28), QPointF(29, 28));
        const QColor bars[] = {Blue, Green, Folder, Red};
        const qreal heights[] = {10, 18, 13, 22};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(bars[i]);
            // Heights are measured upwards from y 27, one unit above the axis, while y grows
            // downwards. The last bar, 22 high, therefore starts at y 5; it spans x 23.5 to 28,
            // just short of the axis end at 29.
            p.drawRect(QRectF(7 + i * 5.5, 27 - heights[i], 4.5, heights[i]));
        }
        break;
    }
    case ToolbarImage::Search:
        magnifier(p, QPointF(13, 13), 8);
        break;
    case ToolbarImage::Preview:
        sheet(p, QRectF(4, 3, 19, 25));
        textLines(p, QRectF(7.5, 10, 11, 0), 3);
        magnifier(p, QPointF(18, 19), 5.5);
        break;
    case ToolbarImage::Print:
        p.setPen(inkPen());
        p.setBrush(Paper);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(0xb8, 0xc2, 0xcf));
        // The body hides the lower edge of the sheet above it, and the sheet drawn next covers the
        // body's front and hangs out below it.
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        p.setBrush(Paper);
        p.drawRect(QRectF(9, 19, 14, 10));
        textLines(p, QRectF(11.5, 23, 9, 0), 2);
        // Without an outline the dot stays green; a pen of 1.5 units would cover much of a radius
        // of 1.3.
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        p.drawEllipse(QPointF(25, 15.5), 1.3, 1.3);
        break;
    case ToolbarImage::Exit:
        // A door, open, with an arrow leaving through it.
        p.setPen(inkPen());
        p.setBrush(QColor(0xdd, 0xe3, 0xea));
        p.drawRect(QRectF(5, 3, 15, 26));
        p.setBrush(QColor(0xb0, 0x7a, 0x4a));
        // The free edge of the leaf reaches y 31, below the frame's 29, which makes the door look
        // swung towards the viewer.
        p.drawPolygon(QPolygonF{QPointF(5, 3), QPointF(13, 6), QPointF(13, 31), QPointF(5, 29)});
        p.setPen(QPen(Red, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(16, 16), QPointF(28, 16));
        p.drawPolyline(QPolygonF{QPointF(24, 12), QPointF(28, 16), QPointF(24, 20)});
        break;
    case ToolbarImage::Undo:
    case ToolbarImage::Redo: {
        // A card of the register under an arrow turning back (undo) or forward (redo).
        p.save();
        if (image == ToolbarImage::Redo) {
            // Redo is the undo picture mirrored: x becomes 32 - x, so the arrow tip at 7 moves to
            // 25. The shift must precede the flip, as the reverse order would put the picture
            // outside the canvas.
            p.translate(32, 0);
            p.scale(-1, 1);
        }
        p.setPen(inkPen());
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(9, 14, 19, 14), 2, 2);
        p.setBrush(QColor(0xd6, 0xe8, 0xfa));
        p.drawRect(QRectF(9, 14, 19, 4));
        textLines(p, QRectF(12, 22, 12, 0), 2);
        QPainterPath turn;
        turn.moveTo(25, 11);
        turn.cubicTo(24, 2, 10, 1, 7, 11);
        p.setPen(QPen(Blue, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Qt fills even an open path, so the brush left from the card's header would colour the
        // area under the arc.
        p.setBrush(Qt::NoBrush);
        p.drawPath(turn);
        p.drawPolyline(QPolygonF{QPointF(3, 8), QPointF(7, 12.5), QPointF(11, 8.5)});
        p.restore();
        break;
    }
    }
}

QPixmap canvas(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it must be cleared before anything is painted on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QIcon toolbarIcon(ToolbarImage image)
{
    QIcon icon;
    for (const int size : {32, 64}) {
        QPixmap pixmap = canvas(size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The scale is 1 for 32 pixels and 2 for 64, and pen widths grow with it: a line of 1.5
        // units becomes 3 pixels wide.
        p.scale(size / 32.0, size / 32.0);
        drawImage(p, image);
        // Painting must be finished before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon columnsIcon()
{
    QPixmap pixmap = canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Ink, 1));
    p.setBrush(Paper);
    // Half coordinates keep the frame sharp: a pen 1 wide centred on 1.5 covers exactly the pixel
    // column from 1 to 2.
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setBrush(QColor(0xd6, 0xe8, 0xfa));
    p.drawRect(QRectF(1.5, 2.5, 13, 3));
    p.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
    p.drawLine(QPointF(10.5, 2.5), QPointF(10.5, 13.5));
    p.end();
    return QIcon(pixmap);
}

} // namespace veritan
