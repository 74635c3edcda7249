// Every window of the program opens whole on the screen: no larger than the screen's free area
// (outside panels and docks, the window's frame allowed for) and placed inside it.
#pragma once

#include <QPoint>

class QWidget;

namespace veritan {

// Shrinks window where it is larger than its screen allows and moves it inside the screen. A
// window not placed yet is centred on near (the window it belongs to) or on the screen; one
// placed before keeps its place as far as the screen allows.
void fitOnScreen(QWidget& window, const QWidget* near = nullptr);

// Where window stands beside anchor without covering it: to its right, else to its left, else
// below or above it; where the screen has no such room, at the screen's edge on the wider side,
// level with anchor's top. The place of the frame's top left.
QPoint placeBeside(const QWidget& window, const QWidget& anchor);

} // namespace veritan
