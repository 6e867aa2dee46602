/*
 * Clicking the button shows its tooltip just below and right of its top-left corner.
 */
#include "common/VtInfoButton.h"

#include <QToolTip>

VtInfoButton::VtInfoButton(QWidget* parent) : QToolButton(parent) {
    connect(this, &QToolButton::clicked, this, &VtInfoButton::showTooltip);
}

void VtInfoButton::showTooltip() {
    QToolTip::showText(mapToGlobal(QPoint(20, 10)), toolTip(), this);
}
