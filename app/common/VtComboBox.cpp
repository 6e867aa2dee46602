/*
 * Paints a combo box whose current text can be elided to the width of its edit field. With mode
 * ElideNone, painting and displayedText both defer to QComboBox. Otherwise each one asks the style
 * for the edit-field rectangle and elides the current text to that width, so the text reported is
 * the text drawn.
 */
#include "common/VtComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

VtComboBox::VtComboBox(QWidget* parent) : QComboBox(parent) {}

void VtComboBox::setElideMode(Qt::TextElideMode mode) {
    // Repaints at once, so a new mode shows without waiting for another paint event.
    elideMode = mode;
    update();
}

QString VtComboBox::displayedText() const {
    if (elideMode == Qt::ElideNone)
        return currentText();
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(option.currentText, elideMode, field.width());
}

void VtComboBox::paintEvent(QPaintEvent* event) {
    if (elideMode == Qt::ElideNone) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and arrow are drawn first; the label is then drawn over them with the elided text
    // in place of the full one.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText = painter.fontMetrics().elidedText(option.currentText, elideMode, field.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
