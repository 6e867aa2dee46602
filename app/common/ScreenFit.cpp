/*
 * Keeps a window on its screen: areaFor picks the free area of the owner's screen, and
 * fitIntoScreen shrinks the window into it and pulls back a window that was given a position.
 */
#include "common/ScreenFit.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace screenfit {

QRect areaFor(const QWidget* window) {
    const QWidget* anchor = window->parentWidget() ? window->parentWidget()->window() : window;
    const QScreen* screen = anchor->screen();
    return screen ? screen->availableGeometry() : QRect();
}

void fitIntoScreen(QWidget* window) {
    const QRect area = areaFor(window);
    if (area.isEmpty())
        return;
    const QSize room(area.width() - kFrameWidth, area.height() - kFrameHeight);
    // Example: a 1366×768 free area leaves 1350×720 of room, so a 1400×700 window becomes 1350×700
    // and keeps the height that already fit.
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    if (window->testAttribute(Qt::WA_Moved))
        window->move(std::max(area.left(), std::min(window->x(), area.right() + 1 - window->width() - kFrameWidth)),
                     std::max(area.top(), std::min(window->y(), area.bottom() + 1 - window->height() - kFrameHeight)));
}

} // namespace screenfit
