#include "common/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace {
// A box with wheel focus would take the focus from the wheel itself (before any filter sees the
// event) and with it the next steps: clicked or tabbed into it is.
void dropWheelFocus(QWidget* box) {
    if (box->focusPolicy() == Qt::WheelFocus)
        box->setFocusPolicy(Qt::StrongFocus);
}

bool isBox(const QWidget* w) {
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w));
}
} // namespace

WheelGuard::WheelGuard(QObject* parent) : QObject(parent) {}

WheelGuard* WheelGuard::install(QWidget* form) {
    auto* guard = new WheelGuard(form);
    for (QWidget* w : form->findChildren<QWidget*>())
        if (isBox(w))
            guard->guard(w);
    return guard;
}

void WheelGuard::guard(QWidget* box) {
    dropWheelFocus(box);
    box->removeEventFilter(this);
    box->installEventFilter(this);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QWidget*>(watched);
    if (!box)
        return QObject::eventFilter(watched, event);
    // Boxes given the guard with installEventFilter alone lose their wheel focus at their first event.
    dropWheelFocus(box);
    if (event->type() == QEvent::Wheel && !box->hasFocus()) {
        // Ignored and stopped: the box keeps its value and the wheel goes on to the parents, so
        // the form scrolls.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
