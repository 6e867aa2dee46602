/*
 * The mouse press that gives focus would place the cursor and undo the selection made in
 * focusInEvent; the flag re-selects once.
 */
#include "xpeditor/PolarSpinBoxLineEdit.h"

void PolarSpinBoxLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectAll();
    m_focusJustArrived = true;
}

void PolarSpinBoxLineEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (m_focusJustArrived) {
        selectAll();
        m_focusJustArrived = false;
    }
}
