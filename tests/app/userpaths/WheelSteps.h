#pragma once

// The mouse wheel as a user turns it over a box of a form.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace userpaths {

// One step of the wheel, pulled towards the user (negative) or pushed away, as the window system
// delivers it: to the widget under the pointer, spontaneous, so that the focus rules apply and the
// event travels to the parents (one sent with sendEvent does neither).
inline void turnWheelOver(QWidget* editor, int delta = -120) {
    const QPoint centre = editor->rect().center();
    QWidget* under = editor->childAt(centre) ? editor->childAt(centre) : editor;
    const QPoint at = under->mapFrom(editor, centre);
    QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(under, &wheel);
    QTest::qWait(50);
}

inline QString shownValue(const QWidget* editor) {
    if (auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->currentText();
    return static_cast<const QAbstractSpinBox*>(editor)->text();
}

// The wheel step that changes the box: down its list or values, up at their end.
inline int changingStep(const QWidget* editor) {
    if (auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->currentIndex() + 1 < combo->count() ? -120 : 120;
    auto* spin = static_cast<const QAbstractSpinBox*>(editor);
    // A box at its least value only goes up.
    return spin->text() == spin->specialValueText() || spin->property("value") == spin->property("minimum")
               ? 120
               : -120;
}

// The user's click into the box; a combo's list that the click opens is closed with Escape.
inline void clickInto(QWidget* editor) {
    const QPoint centre = editor->rect().center();
    QWidget* under = editor->childAt(centre) ? editor->childAt(centre) : editor;
    QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(editor, centre));
    QTest::qWait(50);
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QTest::keyClick(popup, Qt::Key_Escape);
        QTest::qWait(50);
    }
}

} // namespace userpaths
