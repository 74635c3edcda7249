#include "core/ui/ScreenFit.h"

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace veritan {
namespace {

// The frame a window manager puts around a window not shown yet: a title bar and thin borders.
constexpr QMargins GuessedFrame(4, 30, 4, 4);

QMargins frameOf(const QWidget& window)
{
    if (!window.isVisible())
        return GuessedFrame;
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins m(inner.left() - frame.left(), inner.top() - frame.top(),
                     frame.right() - inner.right(), frame.bottom() - inner.bottom());
    return m.isNull() ? GuessedFrame : m;
}

QRect availableFor(const QWidget& window, const QWidget* near)
{
    const QScreen* screen = near ? near->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The frame's top left that keeps a frame of size inside area, as near to wanted as it can.
QPoint inside(const QRect& area, const QSize& size, QPoint wanted)
{
    wanted.setX(std::clamp(wanted.x(), area.left(),
                           std::max(area.left(), area.right() + 1 - size.width())));
    wanted.setY(std::clamp(wanted.y(), area.top(),
                           std::max(area.top(), area.bottom() + 1 - size.height())));
    return wanted;
}

} // namespace

void fitOnScreen(QWidget& window, const QWidget* near)
{
    const QRect area = availableFor(window, near);
    if (area.isEmpty())
        return;
    const QMargins frame = frameOf(window);
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    QSize size = window.size().boundedTo(room).expandedTo(window.minimumSize());
    if (size != window.size())
        window.resize(size);
    const QSize outer = size.grownBy(frame);
    if (window.testAttribute(Qt::WA_Moved) || window.isVisible()) {
        // Placed already (a remembered place, say): moved only where the screen cuts it off,
        // since a move sets the frame's place rather than the one restored.
        const QPoint at = window.frameGeometry().topLeft();
        if (!area.contains(QRect(at, outer)))
            window.move(inside(area, outer, at));
        return;
    }
    const QPoint centre = near && near->isVisible() ? near->frameGeometry().center() : area.center();
    window.move(inside(area, outer, centre - QPoint(outer.width() / 2, outer.height() / 2)));
}

QPoint placeBeside(const QWidget& window, const QWidget& anchor)
{
    const QRect area = availableFor(window, &anchor);
    const QSize outer = window.size().grownBy(frameOf(window));
    const QRect a = anchor.frameGeometry();
    const int right = area.right() - a.right();
    const int left = a.left() - area.left();
    const int below = area.bottom() - a.bottom();
    const int above = a.top() - area.top();
    if (right >= outer.width())
        return inside(area, outer, QPoint(a.right() + 1, a.top()));
    if (left >= outer.width())
        return inside(area, outer, QPoint(a.left() - outer.width(), a.top()));
    if (below >= outer.height())
        return inside(area, outer, QPoint(a.left(), a.bottom() + 1));
    if (above >= outer.height())
        return inside(area, outer, QPoint(a.left(), a.top() - outer.height()));
    // No side has room enough: the window stands at the screen's edge on the wider side, level
    // with the anchor's top, and covers the anchor's far columns rather than its start.
    const int x = right >= left ? area.right() + 1 - outer.width() : area.left();
    return inside(area, outer, QPoint(x, a.top()));
}

} // namespace veritan
