#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

// A wheel turned by the user arrives as a spontaneous event, and only such an event travels on
// to the parents (one sent with sendEvent stays at its receiver); deliver it as the test
// library delivers mouse events.
inline void turnWheelOver(QWidget* w) {
    const QPoint local = w->rect().center();
    QWheelEvent wheel(local, w->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(w, &wheel);
}
