#include "receditors/VtEventFilter.h"

#include <QEvent>

VtEventFilter::VtEventFilter(QObject* parent) : QObject(parent) {}

bool VtEventFilter::eventFilter(QObject* watched, QEvent* event) {
    // Ignored and swallowed: the editor keeps its value and the wheel goes on to the
    // parents, so the form scrolls.
    if (event->type() == QEvent::Wheel) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
