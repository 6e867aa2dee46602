#pragma once

#include <QLineEdit>

// Selects its whole text on focus and once more on the first click after it, so that a click
// into a limit box selects the value instead of placing the cursor.
class PolarSpinBoxLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_focusJustArrived = false;
};
