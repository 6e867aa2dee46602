/*
 * Implements a rectangle item bound to one axis rect, spanning keys on the bottom axis and values
 * on the left axis, which the user draws, resizes by its edges and selects with the mouse. The
 * constructors set the corners; setUp binds and clips the item, sets its colours and connects the
 * plot's mouse signals only when the item is active. A press either starts the first draw or grabs
 * the edge last hovered. A move drags that edge, or updates the hover state and cursor when no
 * button is down. A release gives the plot back its dragging and zooming. hoveredSide and
 * movingSide are shared between the hover tests, the mouse handlers and the programmatic moves.
 */
#include "plots/VtRectItem.h"

#include <cmath>

namespace {
QPair<double, double> rangeValues(RangeType type) {
    // (upper, lower) of the band
    return type == AmplitudeRangeType ? qMakePair(1e9, 1e-10) : qMakePair(200.0, -200.0);
}
} // namespace

// This item spans the bottom axis's current range and stays hidden (setUp hides it) until it is
// drawn.
VtRectItem::VtRectItem(QCPAxisRect* axisRect, CurveType curve, RangeType rangeType, QCustomPlot* plot,
                       bool active)
    : QCPItemRect(plot), axisRect(axisRect), curve(curve), active(active), plot(plot) {
    setUp(rangeType, plot);
    const QCPRange keys = axisRect->axis(QCPAxis::atBottom)->range();
    const QPair<double, double> values = rangeValues(rangeType);
    topLeft->setCoords(keys.lower, values.first);
    bottomRight->setCoords(keys.upper, values.second);
}

// Integer keys are converted to double, and the item is shown at once.
VtRectItem::VtRectItem(QCPAxisRect* axisRect, CurveType curve, RangeType rangeType, quint64 startKey,
                       quint64 endKey, QCustomPlot* plot, bool active)
    : QCPItemRect(plot), axisRect(axisRect), curve(curve), active(active), plot(plot) {
    setUp(rangeType, plot);
    const QPair<double, double> values = rangeValues(rangeType);
    topLeft->setCoords(double(startKey), values.first);
    bottomRight->setCoords(double(endKey), values.second);
    setVisible(true);
}

// setUp runs while active is still true, so the mouse signals get connected. Then active is
// cleared and setLowItemOpacity keeps the band passive, on the background layer, until
// setHighItemOpacity makes it react.
VtRectItem::VtRectItem(QCPAxisRect* axisRect, quint64 startKey, quint64 endKey, double lowerValue,
                       double upperValue, QCustomPlot* plot, CurveType curve)
    : QCPItemRect(plot), axisRect(axisRect), curve(curve), active(true), plot(plot) {
    setUp(PhaseRangeType, plot);
    active = false;
    topLeft->setCoords(double(startKey), upperValue);
    bottomRight->setCoords(double(endKey), lowerValue);
    setVisible(true);
    setLowItemOpacity();
    setLayer(QStringLiteral("background"));
    plot->replot(QCustomPlot::rpRefreshHint);
}

VtRectItem::~VtRectItem() = default;

// The range type is not used here. Both corners take the bottom and left axes of this rect, and
// drawing is clipped to it.
void VtRectItem::setUp(RangeType, QCustomPlot* plot) {
    setVisible(false);
    setSelectable(true);
    setClipToAxisRect(true);
    setClipAxisRect(axisRect);
    for (QCPItemPosition* p : {topLeft, bottomRight}) {
        p->setAxes(axisRect->axis(QCPAxis::atBottom), axisRect->axis(QCPAxis::atLeft));
        p->setAxisRect(axisRect);
    }
    penWidth = basePenWidth;
    determineDefaultColors();
    applyColours();
    // Items built inactive by the first two constructors get no connections, so setHighItemOpacity
    // alone does not make them follow the mouse.
    if (active) {
        connect(plot, &QCustomPlot::mousePress, this, &VtRectItem::mousePressEvent);
        connect(plot, &QCustomPlot::mouseMove, this, &VtRectItem::mouseMoveEvent);
        connect(plot, &QCustomPlot::mouseRelease, this, &VtRectItem::mouseReleaseEvent);
    }
}

void VtRectItem::determineDefaultColors() {
    // Most fills use alpha 160. The plain band and the default fill are opaque. Every curve shares
    // the same selected colours.
    switch (curve) {
    case CurveXY:
        fillColor = QColor(255, 209, 216, 160);
        penColor = Qt::red;
        break;
    case CurveYX:
        fillColor = QColor(153, 204, 255, 160);
        penColor = Qt::blue;
        break;
    case CurveRangeSelection:
        fillColor = QColor(255, 153, 51, 160);
        penColor = QColor(255, 153, 51);
        break;
    case CurvePlainBand:
        fillColor = QColor(153, 204, 255);
        penColor = QColor(153, 204, 255);
        break;
    default:
        fillColor = QColor(215, 215, 215);
        penColor = Qt::gray;
        break;
    }
    selectedPenColor = Qt::black;
    selectedFillColor = QColor(0, 204, 102, 160);
}

void VtRectItem::applyColours() {
    setPen(QPen(penColor, penWidth));
    setBrush(QBrush(fillColor));
    setSelectedBrush(QBrush(selectedFillColor));
    setSelectedPen(QPen(selectedPenColor, penWidth));
}

double VtRectItem::getItemRectStart() const {
    return topLeft->key();
}
double VtRectItem::getItemRectEnd() const {
    return bottomRight->key();
}

TimeMaskRange VtRectItem::getTimeSelectionParameters() const {
    // The curve id and both keys are truncated to integers.
    return TimeMaskRange{quint16(curve), quint64(getItemRectStart()), quint64(getItemRectEnd())};
}

double VtRectItem::topValue() const {
    return topLeft->value();
}
double VtRectItem::bottomValue() const {
    return bottomRight->value();
}

double VtRectItem::keyAt(QPointF point) const {
    return axisRect->axis(QCPAxis::atBottom)->pixelToCoord(point.x());
}

bool VtRectItem::inOuterRect(QPointF point) const {
    return axisRect->outerRect().contains(point.toPoint());
}

void VtRectItem::setPenColor(QColor colour) {
    penColor = colour;
    // The pen is drawn at width 1, but penWidth is kept, so the next hover change draws at
    // penWidth again.
    setPen(QPen(colour, 1));
}

void VtRectItem::setItemColor(QColor colour) {
    fillColor = colour;
    setBrush(QBrush(colour));
}

void VtRectItem::setPenWidth(double width) {
    penWidth = width;
    setPen(QPen(penColor, width));
}

void VtRectItem::setItemSelectedBrushColor(QColor colour) {
    selectedFillColor = colour;
    setSelectedBrush(QBrush(colour));
}

void VtRectItem::setItemSelectedPenColor(QColor colour) {
    selectedPenColor = colour;
    setSelectedPen(QPen(colour, penWidth));
}

void VtRectItem::setLowItemOpacity() {
    // A low-opacity item is deselected, not selectable and inactive. The high-opacity state makes
    // it selectable and active again.
    fillColor.setAlpha(lowAlpha);
    setBrush(QBrush(fillColor));
    setSelected(false);
    setSelectable(false);
    active = false;
}

void VtRectItem::setHighItemOpacity() {
    fillColor.setAlpha(highAlpha);
    setBrush(QBrush(fillColor));
    setSelectable(true);
    active = true;
}

void VtRectItem::drawItem(QPointF topLeftPoint, QPointF bottomRightPoint) {
    // Before firsTimeDrawed has run, only the corners move and visibility is left as it is.
    if (drawn)
        setVisible(true);
    topLeft->setCoords(topLeftPoint);
    bottomRight->setCoords(bottomRightPoint);
}

void VtRectItem::firsTimeDrawed() {
    // Acts only once, and only while the first draw is pending.
    if (waitingForFirstDraw) {
        waitingForFirstDraw = false;
        drawn = true;
    }
}

void VtRectItem::startDrawingAtTime(double key) {
    // Starts a zero-width rectangle at the key and shows it regardless of the drawn flag.
    drawItem(QPointF(key, topValue()), QPointF(key, bottomValue()));
    setVisible(true);
}

bool VtRectItem::checkForItemSelection(QPointF point, double& distance) {
    distance = selectTest(point, false);
    // selectTest gives a negative distance for a miss. A hit counts only within 99% of the plot's
    // selection tolerance.
    return distance >= 0 && distance <= 0.99 * plot->selectionTolerance();
}

bool VtRectItem::checkForUserHitOnAxistrect(QPointF point) {
    return axisRect->rect().contains(point.toPoint());
}

VTItemRectControl VtRectItem::hoveredSideAt(double key, double start, double end) {
    // Returns the nearer edge, with ties going to the start. Example: start 10, end 20 and key 14
    // give distances 4 and 6, so the start edge.
    return std::abs(key - start) > std::abs(key - end) ? ItemRectEnd : ItemRectStart;
}

bool VtRectItem::isItemWithinHoverTolerance(QPointF point) {
    // Outside the axis rect it returns false and leaves both sides as they were. Inside, it sets
    // both hoveredSide and movingSide.
    if (!checkForUserHitOnAxistrect(point))
        return false;
    const double distance = selectTest(point, false);
    if (!(distance >= 0 && distance < hoverTolerance)) {
        hoveredSide = movingSide = ItemRectNone;
        return false;
    }
    hoveredSide = movingSide = hoveredSideAt(keyAt(point), getItemRectStart(), getItemRectEnd());
    return true;
}

bool VtRectItem::isItemWithinHoverTolerance(QPointF point, VTItemRectControl control) {
    if (!checkForUserHitOnAxistrect(point))
        return false;
    const double distance = selectTest(point, false);
    if (distance >= 0 && distance <= hoverTolerance) {
        const double k = keyAt(point);
        const double fromStart = std::abs(k - getItemRectStart());
        const double fromEnd = std::abs(k - getItemRectEnd());
        // Only the edge asked for can be reported. Any control other than ItemRectEnd is treated
        // as the start edge. At equal distances either request succeeds.
        if (control == ItemRectEnd && fromStart >= fromEnd) {
            hoveredSide = movingSide = ItemRectEnd;
            return true;
        }
        if (control != ItemRectEnd && fromEnd >= fromStart) {
            hoveredSide = movingSide = ItemRectStart;
            return true;
        }
    }
    hoveredSide = movingSide = ItemRectNone;
    return false;
}

void VtRectItem::setCurrentSideSelectionMoving(VTItemRectControl side) {
    movingSide = side;
    switch (side) {
    case ItemRectStart:
    case ItemRectEnd:
        // A moving edge gets the thicker hover pen, and ItemRectNone restores penWidth. The plot
        // is redrawn in every case.
        setPen(QPen(penColor, hoverPenWidth));
        break;
    case ItemRectNone:
        setPen(QPen(penColor, penWidth));
        break;
    default:
        qDebug() << "Error select type";
        break;
    }
    plot->replot(QCustomPlot::rpRefreshHint);
}

void VtRectItem::setItemHovered(bool hovered) {
    // The width goes to whichever pen is in use, the selected one or the normal one.
    const double width = hovered ? hoverPenWidth : penWidth;
    if (selected())
        setSelectedPen(QPen(selectedPenColor, width));
    else
        setPen(QPen(penColor, width));
}

QPair<double, double> VtRectItem::movedKeys(double start, double end, double k, VTItemRectControl side,
                                            AxisOrder order) {
    // Moves one edge without letting it pass the other. Example, ascending with start 10 and end
    // 20: moving the start to 25 gives (20, 20), and moving the end to 5 gives (10, 10).
    // Descending order reverses both comparisons.
    const bool ascending = order == Ascending;
    switch (side) {
    case ItemRectStart:
        if (ascending ? k > end : k < end)
            return {end, end};
        return {k, end};
    case ItemRectEnd:
        return {start, ascending ? qMax(k, start) : qMin(k, start)};
    default:
        return {start, end};
    }
}

void VtRectItem::drawItemToNewPosition(QPointF point) {
    const QPair<double, double> keys =
        movedKeys(getItemRectStart(), getItemRectEnd(), keyAt(point), movingSide, axisOrder);
    drawItem(QPointF(keys.first, topValue()), QPointF(keys.second, bottomValue()));
}

bool VtRectItem::isUserPointingAtItem(QPointF point) {
    const double k = keyAt(point);
    // True only strictly between the keys while the item is not selected.
    return k > getItemRectStart() && k < getItemRectEnd() && !selected();
}

bool VtRectItem::determineInitialItemSidedrawing(QPointF point) {
    if (!checkForUserHitOnAxistrect(point))
        return false;
    // A point at or after the start grows the end edge, and one before it grows the start edge.
    movingSide = keyAt(point) >= getItemRectStart() ? ItemRectEnd : ItemRectStart;
    return true;
}

void VtRectItem::bumpItemStart(int step, BumpDirection direction) {
    double start = getItemRectStart();
    // The step is in key units, and any other direction leaves the edge in place. The move is
    // applied only if start stays below end.
    if (direction == BumpIncrease)
        start += step;
    else if (direction == BumpDecrease)
        start -= step;
    if (start < getItemRectEnd())
        drawItem(QPointF(start, topValue()), QPointF(getItemRectEnd(), bottomValue()));
}

void VtRectItem::bumpItemEnd(int step, BumpDirection direction) {
    double end = getItemRectEnd();
    if (direction == BumpIncrease)
        end += step;
    else if (direction == BumpDecrease)
        end -= step;
    if (getItemRectStart() < end)
        drawItem(QPointF(getItemRectStart(), topValue()), QPointF(end, bottomValue()));
}

void VtRectItem::mousePressEvent(QMouseEvent* event) {
    // The position is rounded to whole pixels.
    const QPointF pos = event->localPos().toPoint();
    if (!active || !inOuterRect(pos))
        return;
    mouseDown = true;
    const double key = keyAt(pos);
    // The first press draws a zero-width rectangle at the key. A later press updates the selection
    // from the hit test and takes the edge from the last hover. A press away from any edge returns
    // before drag and zoom are switched off, so the plot still pans.
    if (waitingForFirstDraw) {
        drawItem(QPointF(key, topValue()), QPointF(key, bottomValue()));
        emit itemDrawedFirstTime();
        setVisible(true);
    } else {
        double distance = 0;
        setSelected(checkForItemSelection(pos, distance));
        movingSide = hoveredSide;
        if (movingSide == ItemRectNone)
            return;
        plot->setCursor(Qt::ClosedHandCursor);
    }
    // Dragging and zooming are off while an edge follows the mouse, so the plot does not pan under
    // it.
    plot->setInteraction(QCP::iRangeDrag, false);
    plot->setInteraction(QCP::iRangeZoom, false);
}

void VtRectItem::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->localPos().toPoint();
    if (!active || !inOuterRect(pos))
        return;
    const double key = keyAt(pos);
    const double start = getItemRectStart();
    const double end = getItemRectEnd();
    VTItemRectControl side = movingSide;
    if (waitingForFirstDraw)
        side = key > start ? ItemRectEnd : ItemRectStart;
    if (mouseDown) {
        // A drag never carries one edge past the other.
        if (side == ItemRectStart) {
            // A move past the other edge is dropped without a redraw.
            if (key > end)
                return;
            drawItem(QPointF(key, topValue()), QPointF(end, bottomValue()));
            emit itemDrawnAt(key, end);
        } else if (side == ItemRectEnd) {
            if (key < start)
                return;
            drawItem(QPointF(start, topValue()), QPointF(key, bottomValue()));
            emit itemDrawnAt(start, key);
        }
    } else {
        // With no button down, the item only tracks the hovered edge and the cursor shape. The
        // cursor is left alone during the first draw.
        const double distance = selectTest(pos, false);
        if (distance >= 0 && distance < hoverTolerance) {
            if (!waitingForFirstDraw)
                plot->setCursor(Qt::OpenHandCursor);
            side = hoveredSideAt(key, start, end);
        } else {
            if (!waitingForFirstDraw)
                plot->setCursor(key > start && key < end ? Qt::PointingHandCursor : Qt::ArrowCursor);
            side = ItemRectNone;
        }
        hoveredSide = side;
    }
    // Every move handled inside the outer rect ends with the pen update and a redraw, including
    // hover-only moves.
    setCurrentSideSelectionMoving(side);
    plot->replot(QCustomPlot::rpRefreshHint);
}

// A release ends a drag wherever it happens, so a drag that leaves the axis rect does not stay
// stuck with the plot's own dragging and zooming switched off.
void VtRectItem::mouseReleaseEvent(QMouseEvent*) {
    if (!active)
        return;
    // A release ends any pending first draw. If no edge was moving, the plot's interactions are
    // left as they are.
    waitingForFirstDraw = false;
    mouseDown = false;
    if (movingSide == ItemRectNone)
        return;
    plot->setCursor(Qt::OpenHandCursor);
    plot->setInteraction(QCP::iRangeDrag, true);
    plot->setInteraction(QCP::iRangeZoom, true);
    movingSide = ItemRectNone;
}
