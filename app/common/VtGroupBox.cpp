/*
 * Turns the widget's enter and leave events into mouseEntered and mouseExited signals, then passes
 * each event on to the group box's own handling.
 */
#include "common/VtGroupBox.h"

#include <QEvent>

VtGroupBox::VtGroupBox(QWidget* parent) : QGroupBox(parent) {}

void VtGroupBox::enterEvent(QEvent* event) {
    if (event->type() == QEvent::Enter)
        emit mouseEntered();
    QGroupBox::enterEvent(event);
}

void VtGroupBox::leaveEvent(QEvent* event) {
    if (event->type() == QEvent::Leave)
        emit mouseExited();
    QGroupBox::leaveEvent(event);
}
