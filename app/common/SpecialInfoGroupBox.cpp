/*
 * Draws the group box's check indicator as an icon set through a style sheet, and swaps in the
 * pressed icon while the mouse is held on it. event sends tooltip, press and release events to the
 * handlers. The press handler switches sheets only when onIndicator hits. The release handler
 * always restores the normal sheet and shows the tooltip if the release lands on the indicator.
 * Releases never reach QGroupBox.
 */
#include "common/SpecialInfoGroupBox.h"

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QToolTip>

SpecialInfoGroupBox::SpecialInfoGroupBox(QWidget* parent) : QGroupBox(parent) {
    // Being checkable is what gives the box an indicator to restyle and hit-test.
    setCheckable(true);
    setStyleSheet(getStatusIconStylesheet(Normal));
}

void SpecialInfoGroupBox::enableIconDisplay(bool enabled) {
    iconDisplay = enabled;
    // With the display off the box stops being checkable too, so no indicator is drawn or hit.
    setCheckable(enabled);
    setStyleSheet(getStatusIconStylesheet(Normal));
}

void SpecialInfoGroupBox::setIcon(const QString& name) {
    iconName = name;
    // This replaces the default pressed name as well, so from here on both icons follow the prefix
    // rule.
    pressedIconName = QStringLiteral("depressed--") + name;
    setStyleSheet(getStatusIconStylesheet(Normal));
}

QString SpecialInfoGroupBox::getStatusIconStylesheet(InfoStatus status) const {
    // Without icon display the sheet keeps the title offset and the indicator margin but sets no
    // image.
    if (!iconDisplay)
        return QStringLiteral("QGroupBox::title {left: 6px;}QGroupBox::indicator {margin-top: 1px;}");
    return QStringLiteral(
               "QGroupBox::title {left: 6px;}QGroupBox::indicator {margin-top: 1px;image: url(%1);}")
        .arg(QStringLiteral(":/icons/fugue/") + (status == Normal ? iconName : pressedIconName));
}

bool SpecialInfoGroupBox::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
        tooltipHandler(static_cast<QHelpEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        // The box never sees the release, so a click never toggles it.
        mouseReleaseHandler(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonPress:
        mousePressHandler(static_cast<QMouseEvent*>(event));
        // After the icon swap the press still goes on to QGroupBox.
        return QGroupBox::event(event);
    default:
        return QGroupBox::event(event);
    }
}

bool SpecialInfoGroupBox::onIndicator(const QPoint& point) const {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    return style()->hitTestComplexControl(QStyle::CC_GroupBox, &option, point, this) ==
           QStyle::SC_GroupBoxCheckBox;
}

void SpecialInfoGroupBox::mousePressHandler(QMouseEvent* event) {
    if (onIndicator(event->pos()))
        setStyleSheet(getStatusIconStylesheet(Pressed));
}

void SpecialInfoGroupBox::mouseReleaseHandler(QMouseEvent* event) {
    // Restored on every release, even after a press off the indicator, because that press changed
    // nothing.
    setStyleSheet(getStatusIconStylesheet(Normal));
    showTooltip(event->pos());
}

void SpecialInfoGroupBox::tooltipHandler(QHelpEvent* event) {
    showTooltip(event->pos());
}

void SpecialInfoGroupBox::showTooltip(const QPoint& point) {
    // The visibility check keeps an open tooltip from being shown again. The tooltip appears at
    // the cursor, not at the event point.
    if (onIndicator(point) && !QToolTip::isVisible())
        QToolTip::showText(QCursor::pos(), toolTip(), this);
}

void SpecialInfoGroupBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Draws the frame, title and indicator through the style from the current option, so the style
    // sheet's icon appears.
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}
