#include "receditors/VtEventFilter.h"

#include <QEvent>
#include <QWidget>

VtEventFilter::VtEventFilter(QObject* parent) : QObject(parent) {}

bool VtEventFilter::eventFilter(QObject* watched, QEvent* event) {
    // The wheel hands the focus over before any filter sees it, and a focused box takes the next
    // key meant for the form: the box drops wheel focus as soon as it gets any event.
    if (auto* editor = qobject_cast<QWidget*>(watched); editor && editor->focusPolicy() == Qt::WheelFocus)
        editor->setFocusPolicy(Qt::StrongFocus);
    // Ignored and swallowed: the editor keeps its value and the wheel goes on to the
    // parents, so the form scrolls.
    if (event->type() == QEvent::Wheel) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
