#include "common/VtVerticalScrollArea.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

VtVerticalScrollArea::VtVerticalScrollArea(QWidget* parent) : QScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int VtVerticalScrollArea::contentsWidth() const {
    if (!widget())
        return 0;
    // The vertical bar counts whether shown or not: it appears as soon as the pane is short.
    const int bar =
        verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : verticalScrollBar()->sizeHint().width();
    return widget()->minimumSizeHint().expandedTo(widget()->minimumSize()).width() + 2 * frameWidth() + bar;
}

QSize VtVerticalScrollArea::minimumSizeHint() const {
    QSize size = QScrollArea::minimumSizeHint();
    size.setWidth(std::max(size.width(), contentsWidth()));
    return size;
}

QSize VtVerticalScrollArea::sizeHint() const {
    QSize size = QScrollArea::sizeHint();
    size.setWidth(std::max(size.width(), contentsWidth()));
    return size;
}

bool VtVerticalScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // The contents changed what they hold (a button hidden, a longer text): the pane's least
    // width follows.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
