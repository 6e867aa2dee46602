#pragma once

#include <QRect>

class QWidget;

namespace screenfit {

// Room a window manager's title bar and borders take around a window.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

// The free area of the screen a window opens on: that of the window it belongs to, else its own.
QRect areaFor(const QWidget* window);

// A form's size, or one kept from a larger screen, may not fit a laptop's screen: the window then
// takes the screen's free area less room for the window manager's frame, and a position it was
// given is pulled back inside the screen, so its bottom buttons stay on it.
void fitIntoScreen(QWidget* window);

} // namespace screenfit
