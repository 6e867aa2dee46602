#include "receditors/VtEventFilter.h"

#include <QEvent>
#include <QWidget>

VtEventFilter::VtEventFilter(QObject* parent) : QObject(parent) {}

bool VtEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && !widget->hasFocus()) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
