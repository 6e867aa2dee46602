/*
 * Keeps an amplitude rectangle and a phase rectangle in step. connectItems wires the pair so that
 * drawing one item redraws the other over the same key span with its own value limits, and
 * selecting one selects the other. Most other methods apply a setting or an input event to both
 * items. The hover and initial-side checks ask the amplitude item first and copy the winning
 * item's movingSide to the other, so a drag moves the same edge on both rects.
 */
#include "plots/VtDblItemRect.h"

VtDblItemRect::VtDblItemRect(QCustomPlot* plot, QCPAxisRect* amplitudeRect, QCPAxisRect* phaseRect,
                             CurveType curve, QObject* parent)
    : QObject(parent), amplitudeItem(new VtRectItem(amplitudeRect, curve, AmplitudeRangeType, plot, false)),
      phaseItem(new VtRectItem(phaseRect, curve, PhaseRangeType, plot, false)), plot(plot),
      amplitudeRect(amplitudeRect), phaseRect(phaseRect) {
    connectItems();
}

VtDblItemRect::VtDblItemRect(QCustomPlot* plot, QCPAxisRect* amplitudeRect, QCPAxisRect* phaseRect,
                             CurveType curve, quint64 startKey, quint64 endKey, QObject* parent)
    : QObject(parent),
      amplitudeItem(new VtRectItem(amplitudeRect, curve, AmplitudeRangeType, startKey, endKey, plot, false)),
      phaseItem(new VtRectItem(phaseRect, curve, PhaseRangeType, startKey, endKey, plot, false)), plot(plot),
      amplitudeRect(amplitudeRect), phaseRect(phaseRect) {
    connectItems();
}

VtDblItemRect::~VtDblItemRect() {
    // The phase item is removed only while the amplitude item is still on the plot; hasItem skips
    // items the plot no longer holds.
    if (amplitudeItem && plot->hasItem(amplitudeItem)) {
        plot->removeItem(amplitudeItem);
        if (phaseItem && plot->hasItem(phaseItem))
            plot->removeItem(phaseItem);
    }
}

void VtDblItemRect::connectItems() {
    // The connections are crossed: a new key span drawn on one item is copied to the other.
    connect(phaseItem, &VtRectItem::itemDrawnAt, this, &VtDblItemRect::drawAmplitudeItemRect);
    connect(amplitudeItem, &VtRectItem::itemDrawnAt, this, &VtDblItemRect::drawPhaseItemRect);
    connect(amplitudeItem, QOverload<bool>::of(&VtRectItem::selectionChanged), this,
            &VtDblItemRect::amplitudeItemSelectionChanged);
    connect(phaseItem, QOverload<bool>::of(&VtRectItem::selectionChanged), this,
            &VtDblItemRect::phaseItemSelectionChanged);
    // The first draw of either item is also reported to the other through firsTimeDrawed.
    connect(amplitudeItem, &VtRectItem::itemDrawedFirstTime, phaseItem, &VtRectItem::firsTimeDrawed);
    connect(phaseItem, &VtRectItem::itemDrawedFirstTime, amplitudeItem, &VtRectItem::firsTimeDrawed);
}

void VtDblItemRect::setLowItemOpacity() {
    forBoth([](VtRectItem* item) {
        item->setLowItemOpacity();
        // Low-opacity items go to the background layer and high-opacity ones to the legend layer,
        // which QCustomPlot draws above the graphs.
        item->setLayer(QStringLiteral("background"));
    });
}

void VtDblItemRect::setHighItemOpacity() {
    for (VtRectItem* item : {phaseItem.data(), amplitudeItem.data()}) {
        if (!item)
            continue;
        item->setHighItemOpacity();
        item->setLayer(QStringLiteral("legend"));
    }
}

void VtDblItemRect::setAllowedMovingSide(VTItemRectControl side) {
    forBoth([side](VtRectItem* item) { item->movingSide = side; });
}

void VtDblItemRect::setItemColor(QColor colour) {
    forBoth([colour](VtRectItem* item) { item->setItemColor(colour); });
}

void VtDblItemRect::setItemPenColor(QColor colour) {
    forBoth([colour](VtRectItem* item) { item->setPenColor(colour); });
}

void VtDblItemRect::setItemPenWidth(double width) {
    forBoth([width](VtRectItem* item) { item->setPenWidth(width); });
}

void VtDblItemRect::setItemsVisible(bool visible) {
    forBoth([visible](VtRectItem* item) { item->setVisible(visible); });
}

void VtDblItemRect::setItemSelectable(bool selectable) {
    forBoth([selectable](VtRectItem* item) { item->setSelectable(selectable); });
}

void VtDblItemRect::setItemsAxisOrder(AxisOrder order) {
    forBoth([order](VtRectItem* item) { item->axisOrder = order; });
}

void VtDblItemRect::startDrawingAt(double key) {
    forBoth([key](VtRectItem* item) { item->startDrawingAtTime(key); });
}

// Returns false without touching selection if an item is missing or neither item is selectable.
// The phase item is tested, and writes distance, only when the amplitude item misses. Both items
// then take the same state, so a miss deselects the pair.
bool VtDblItemRect::checkForItemSelected(QPointF point, double& distance) {
    if (!amplitudeItem || !phaseItem || (!amplitudeItem->selectable() && !phaseItem->selectable()))
        return false;
    const bool hit = amplitudeItem->checkForItemSelection(point, distance) ||
                     phaseItem->checkForItemSelection(point, distance);
    forBoth([hit](VtRectItem* item) { item->setSelected(hit); });
    return hit;
}

// The first item within tolerance decides, and amplitude has priority when both qualify. Its
// movingSide is copied so both rects move the same edge.
bool VtDblItemRect::isItemWithinHoverTolerance(QPointF point) {
    if (!amplitudeItem || !phaseItem)
        return false;
    if (amplitudeItem->isItemWithinHoverTolerance(point)) {
        phaseItem->movingSide = amplitudeItem->movingSide;
        return true;
    }
    if (phaseItem->isItemWithinHoverTolerance(point)) {
        amplitudeItem->movingSide = phaseItem->movingSide;
        return true;
    }
    return false;
}

// Same as above, but limited to the given control.
bool VtDblItemRect::isItemWithinHoverTolerance(QPointF point, VTItemRectControl control) {
    if (!amplitudeItem || !phaseItem)
        return false;
    if (amplitudeItem->isItemWithinHoverTolerance(point, control)) {
        phaseItem->movingSide = amplitudeItem->movingSide;
        return true;
    }
    if (phaseItem->isItemWithinHoverTolerance(point, control)) {
        amplitudeItem->movingSide = phaseItem->movingSide;
        return true;
    }
    return false;
}

void VtDblItemRect::setItemsHovered(bool hovered) {
    forBoth([hovered](VtRectItem* item) { item->setItemHovered(hovered); });
}

void VtDblItemRect::userMovedItemToNewPoint(QPointF point) {
    forBoth([point](VtRectItem* item) { item->drawItemToNewPosition(point); });
}

void VtDblItemRect::bumpItemStart(int step, BumpDirection direction) {
    forBoth([=](VtRectItem* item) { item->bumpItemStart(step, direction); });
}

void VtDblItemRect::bumpItemEnd(int step, BumpDirection direction) {
    forBoth([=](VtRectItem* item) { item->bumpItemEnd(step, direction); });
}

void VtDblItemRect::decideUsersInitialDrawingSide(QPointF point) {
    if (!amplitudeItem || !phaseItem)
        return;
    if (amplitudeItem->determineInitialItemSidedrawing(point))
        phaseItem->movingSide = amplitudeItem->movingSide;
    else if (phaseItem->determineInitialItemSidedrawing(point))
        amplitudeItem->movingSide = phaseItem->movingSide;
    // Set even when neither item picks a side, so it records that the attempt was made, not its
    // outcome.
    sideDecided = true;
}

bool VtDblItemRect::isUserPointingAtItem(QPointF point) {
    // Only the amplitude item is tested, so a point over the phase item gives false.
    return amplitudeItem && amplitudeItem->isUserPointingAtItem(point);
}

// Removes both items only if the amplitude item is selected. A selection made on the phase item
// reaches it through phaseItemSelectionChanged when it is selectable. The replot is queued in
// every case.
void VtDblItemRect::deleteSelectedRect() {
    if (amplitudeItem && amplitudeItem->selected()) {
        plot->removeItem(amplitudeItem);
        if (phaseItem)
            plot->removeItem(phaseItem);
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void VtDblItemRect::amplitudeItemSelectionChanged(bool selected) {
    if (!phaseItem)
        return;
    // The blocker stops the partner's own selectionChanged from calling back here. The partner
    // turns selected only if it is selectable, but it always follows a deselect.
    const QSignalBlocker blocker(phaseItem);
    phaseItem->setSelected(selected && phaseItem->selectable());
}

void VtDblItemRect::phaseItemSelectionChanged(bool selected) {
    if (!amplitudeItem)
        return;
    const QSignalBlocker blocker(amplitudeItem);
    amplitudeItem->setSelected(selected && amplitudeItem->selectable());
}

// Only the key span changes; the item's current top and bottom values are kept.
void VtDblItemRect::drawAmplitudeItemRect(double start, double stop) {
    if (amplitudeItem)
        amplitudeItem->drawItem(QPointF(start, amplitudeItem->topLeft->value()),
                                QPointF(stop, amplitudeItem->bottomRight->value()));
}

void VtDblItemRect::drawPhaseItemRect(double start, double stop) {
    if (phaseItem)
        phaseItem->drawItem(QPointF(start, phaseItem->topLeft->value()),
                            QPointF(stop, phaseItem->bottomRight->value()));
}

void VtDblItemRect::drawItems(double start, double stop) {
    drawAmplitudeItemRect(start, stop);
    drawPhaseItemRect(start, stop);
}
