#pragma once

#include <QLayout>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

// The width a scrolling site panel needs to show its controls whole: its content's minimum and
// room for a vertical scroll bar. A splitter beside it would otherwise squeeze it.
inline int sitePanelWidth(const QWidget* panel) {
    const auto* area = panel->findChild<QScrollArea*>();
    if (!area || !area->widget())
        return panel->minimumSizeHint().width();
    // Before its first show the content's nested rows may still hold the sizes from before
    // their texts were set; activating the layout brings them up to date.
    if (QLayout* layout = area->widget()->layout())
        layout->activate();
    return area->widget()->minimumSizeHint().width() + 2 * area->frameWidth() +
           panel->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}
