#pragma once

#include <QObject>

class QWidget;

// The wheel over a form that scrolls scrolls the form: a box (spin box, date or time editor,
// combo box, slider) takes the wheel only once the user has clicked or tabbed into it, so a value
// never changes under a pointer that was only passing by.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    explicit WheelGuard(QObject* parent = nullptr);

    // Guards every box inside `form` with one guard, a child of the form.
    static WheelGuard* install(QWidget* form);
    // Guards one box, for a box made after install.
    void guard(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
