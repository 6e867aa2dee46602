/*
 * Shows the bar's label, a dash, then QProgressBar's usual text.
 */
#include "xpeditor/CrossPowerProgressBar.h"

CrossPowerProgressBar::CrossPowerProgressBar(QWidget* parent) : QProgressBar(parent) {}

QString CrossPowerProgressBar::text() const {
    return m_label + QStringLiteral(" - ") + QProgressBar::text();
}
