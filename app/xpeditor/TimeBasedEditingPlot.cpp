/*
 * Shows two rectangles that share a time axis. On them the user draws, drags and deletes time
 * zones, each zone being a pair of linked rectangles, and every change is reported as whole-second
 * TimeMaskRanges. Drawing follows a fixed order: addNewTimeSelection arms m_drawing with an empty
 * zone, a press starts it at the time under the pointer, the first move decides its side, and
 * release ends it. m_current is the zone being dragged or hovered. The plot also owns lazily
 * created, unparented bands showing the polar editor's ranges and centroid lines per curve, which
 * removeCustomItem frees.
 */
#include "xpeditor/TimeBasedEditingPlot.h"

#include "plots/VtAxisRect.h"
#include "plots/VtCustomItemRect.h"
#include "plots/VtDblItemRect.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {
QPointF pixelOf(const QMouseEvent* event) {
    return QPointF(event->pos());
}

// The key is truncated toward zero: 12.9 becomes 12. NaN also falls into the zero branch.
quint64 wholeSeconds(double key) {
    // A zone edge dragged left of the time origin is negative: keep it at 0.
    if (!(key > 0.0))
        return 0;
    // Keys at or past the largest quint64 value saturate instead of overflowing the cast.
    if (key >= 18446744073709551615.0)
        return std::numeric_limits<quint64>::max();
    return quint64(key);
}
} // namespace

TimeBasedEditingPlot::TimeBasedEditingPlot(QWidget* parent, VTPlotDataType x, VTPlotDataType top,
                                           VTPlotDataType bottom)
    : VtBaseDblPlot(parent, false, false), m_xType(x) {
    VtPlot::setup(false);
    VtBaseDblPlot::setup(x, top, bottom);
    // The top rectangle's time ticks are hidden because the bottom rectangle labels the shared
    // axis.
    topRect->setXAxisTicksVisible(false); // kept when graphs are added
    // The two rectangles share the time axis: no room between them for the top one's hidden
    // tick labels, so a short dock keeps its height for the points.
    QMargins topMargins = topRect->minimumMargins();
    topMargins.setBottom(2);
    topRect->setMinimumMargins(topMargins);
    QMargins bottomMargins = bottomRect->minimumMargins();
    bottomMargins.setTop(2);
    bottomRect->setMinimumMargins(bottomMargins);
    // Zones must be selectable for getSelectedItem, Delete and the context menu to find them.
    plot->setInteraction(QCP::iSelectItems, true);
    // The QCustomPlot's mouse signals are routed into these handlers, which drive drawing and
    // dragging.
    connect(plot, &QCustomPlot::mousePress, this, &TimeBasedEditingPlot::mousePressEvent);
    connect(plot, &QCustomPlot::mouseMove, this, &TimeBasedEditingPlot::mouseMoveEvent);
    connect(plot, &QCustomPlot::mouseRelease, this, &TimeBasedEditingPlot::mouseReleaseEvent);
}

TimeBasedEditingPlot::~TimeBasedEditingPlot() {
    // The zones remove their rectangles from the plot, which must still exist.
    m_current.clear();
    m_zones.clear();
    removePolarPlotItems(); // the bands and centroids have no parent to free them
}

void TimeBasedEditingPlot::setPanZoom(bool on) {
    // Turned off during a draw or drag so the gesture moves the zone rather than the axes.
    plot->setInteraction(QCP::iRangeDrag, on);
    plot->setInteraction(QCP::iRangeZoom, on);
}

void TimeBasedEditingPlot::addNewTimeSelection() {
    unHoverAllEditingItems();
    plot->setCursor(Qt::SplitHCursor);
    // The zone starts empty; the next mouse press sets its start edge.
    auto zone = QSharedPointer<VtDblItemRect>::create(plot, topRect, bottomRect, CurveRangeSelection);
    zone->setHighItemOpacity();
    m_drawing = true;
    m_zones.append(zone);
}

void TimeBasedEditingPlot::removeAllItems() {
    m_current.clear();
    m_zones.clear(); // each zone removes its two rectangles
}

// The reference lets this null the caller's member, so band() and centroid() recreate the item on
// their next call.
void TimeBasedEditingPlot::removeCustomItem(VtCustomItemRect*& item) {
    if (!item)
        return;
    // Only rectangles the plot still holds are removed; extraItem may be null.
    for (QCPAbstractItem* rect : {static_cast<QCPAbstractItem*>(item->amplitudeItem.data()),
                                  static_cast<QCPAbstractItem*>(item->phaseItem.data()),
                                  static_cast<QCPAbstractItem*>(item->extraItem)})
        if (rect && plot->hasItem(rect))
            plot->removeItem(rect);
    item->extraItem = nullptr;
    delete item;
    item = nullptr;
}

void TimeBasedEditingPlot::removePolarPlotItems() {
    removeCustomItem(m_xyBand);
    removeCustomItem(m_yxBand);
    removeCustomItem(m_xyCentroid);
    removeCustomItem(m_yxCentroid);
}

void TimeBasedEditingPlot::unHoverAllEditingItems() {
    for (const auto& zone : qAsConst(m_zones))
        zone->setItemsHovered(false);
}

QSharedPointer<VtDblItemRect> TimeBasedEditingPlot::getSelectedItem() const {
    // The first zone whose amplitude rectangle is selected wins. A null pointer means no zone is
    // selected.
    for (const auto& zone : m_zones)
        if (zone->amplitudeItem && zone->amplitudeItem->selected())
            return zone;
    return {};
}

QList<TimeMaskRange> TimeBasedEditingPlot::getTimeSelections() const {
    QList<TimeMaskRange> out;
    for (const auto& zone : m_zones) {
        if (!zone->amplitudeItem)
            continue;
        const VtRectItem* item = zone->amplitudeItem;
        // Start and end are cut to whole seconds; edges left of the origin become 0.
        out.append(TimeMaskRange{quint16(item->curve), wholeSeconds(item->getItemRectStart()),
                                 wholeSeconds(item->getItemRectEnd())});
    }
    return out;
}

// Appends to the existing zones without clearing them first.
void TimeBasedEditingPlot::loadTimeSelections(const QList<TimeMaskRange>& ranges) {
    for (const TimeMaskRange& r : ranges) {
        auto zone = QSharedPointer<VtDblItemRect>::create(plot, topRect, bottomRect, CurveRangeSelection,
                                                          r.startTime, r.endTime);
        zone->setHighItemOpacity();
        m_zones.append(zone);
    }
}

void TimeBasedEditingPlot::mousePressEvent(QMouseEvent* event) {
    // With no zones there is nothing to grab, so the press only pans or zooms.
    if (m_zones.isEmpty()) {
        setPanZoom(true);
        return;
    }
    const QPointF point = pixelOf(event);
    // A press with only the right button does not count as holding a zone.
    m_buttonHeld = event->buttons() != Qt::RightButton;
    if (m_drawing) {
        // The press pixel is turned into a time key on the shared axis.
        const double key = topRect->axis(QCPAxis::atBottom)->pixelToCoord(point.x());
        m_zones.last()->startDrawingAt(key);
        setPanZoom(false);
    } else if (m_current && m_current->isItemWithinHoverTolerance(point)) {
        plot->setCursor(Qt::ClosedHandCursor);
        setPanZoom(false);
    } else {
        // A press away from any zone is not a drag, so later moves only update hover.
        m_buttonHeld = false;
    }
}

void TimeBasedEditingPlot::mouseMoveEvent(QMouseEvent* event) {
    if (m_zones.isEmpty())
        return;
    const QPointF point = pixelOf(event);
    if (m_drawing) {
        // While drawing, moves without a held button are ignored.
        if (!m_buttonHeld)
            return;
        const auto& last = m_zones.last();
        // The first held move fixes which edge follows the pointer, and makes the new zone
        // current.
        if (!last->sideDecided) {
            last->decideUsersInitialDrawingSide(point);
            m_current = last;
        }
    }
    if (m_buttonHeld) {
        // Each drag step reports the full zone list, not just the moved zone.
        if (m_current) {
            m_current->userMovedItemToNewPoint(point);
            emit userChangedTimeSelections(getTimeSelections());
        }
        return;
    }
    if (!m_drawing)
        plot->setCursor(Qt::ArrowCursor);
    unHoverAllEditingItems();
    // Only the first zone within tolerance becomes hovered and current.
    for (const auto& zone : qAsConst(m_zones)) {
        if (zone->isItemWithinHoverTolerance(point)) {
            zone->setItemsHovered(true);
            m_current = zone;
            if (!m_drawing)
                plot->setCursor(Qt::OpenHandCursor);
            break;
        }
        if (zone->isUserPointingAtItem(point) && !m_drawing)
            plot->setCursor(Qt::PointingHandCursor);
    }
    // Queued replots merge the many move events into one redraw.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void TimeBasedEditingPlot::mouseReleaseEvent(QMouseEvent* event) {
    // Emitted on any release while drawing, whether or not a move shaped the zone.
    if (m_drawing)
        emit newItemDrawn();
    m_drawing = false;
    m_buttonHeld = false;
    if (m_current && m_current->isItemWithinHoverTolerance(pixelOf(event)))
        plot->setCursor(Qt::OpenHandCursor);
    setPanZoom(true);
}

void TimeBasedEditingPlot::keyPressEvent(QKeyEvent* event) {
    // Removal happens first; the key is then still passed to the base plot.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        removeSelectedItem();
    VtBaseDblPlot::keyPressEvent(event);
}

void TimeBasedEditingPlot::customMenuContextRequested(QPoint p) {
    // Without a selected zone, the base plot's own menu is shown.
    if (!getSelectedItem()) {
        VtBaseDblPlot::customMenuContextRequested(p);
        return;
    }
    QMenu menu(this);
    QAction* remove = menu.addAction(QIcon(QStringLiteral(":/icons/fugue/cross.png")), tr("Remove Selected"));
    connect(remove, &QAction::triggered, this, &TimeBasedEditingPlot::removeSelectedItem);
    menu.exec(plot->mapToGlobal(p));
}

void TimeBasedEditingPlot::removeSelectedItem() {
    const QSharedPointer<VtDblItemRect> selected = getSelectedItem();
    if (!selected)
        return;
    // Dropping the shared pointer alone could leave its rectangles on the plot, so they are
    // removed explicitly; m_current is cleared because it may point at this zone.
    m_zones.removeOne(selected);
    m_current.clear();
    for (QCPAbstractItem* rect : {static_cast<QCPAbstractItem*>(selected->amplitudeItem.data()),
                                  static_cast<QCPAbstractItem*>(selected->phaseItem.data())})
        if (rect && plot->hasItem(rect))
            plot->removeItem(rect);
    emit userChangedTimeSelections(getTimeSelections());
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void TimeBasedEditingPlot::fitToTimeAxis(VtCustomItemRect* item) const {
    const VTPlotDataTypeProp prop = dataTypes.value(m_xType);
    // The item's keys are taken from the range of the x data type.
    item->firstKey = prop.rangeEnd;
    item->lastKey = prop.rangeStart;
}

VtCustomItemRect* TimeBasedEditingPlot::band(CurveType curve) {
    VtCustomItemRect*& b = curve == CurveXY ? m_xyBand : m_yxBand;
    // Created on first use with low opacity, and refitted to the axis on every call.
    if (!b) {
        b = new VtCustomItemRect(plot, topRect, bottomRect, curve);
        b->setLowItemOpacity();
    }
    fitToTimeAxis(b);
    return b;
}

VtCustomItemRect* TimeBasedEditingPlot::centroid(CurveType curve) {
    VtCustomItemRect*& c = curve == CurveXY ? m_xyCentroid : m_yxCentroid;
    if (!c) {
        c = new VtCustomItemRect(plot, topRect, bottomRect, curve);
        // XY centroids are black and YX centroids cyan. They sit on the legend layer, cannot be
        // selected, and stay hidden until showCentroids.
        const QColor colour = curve == CurveXY ? QColor(Qt::black) : QColor(Qt::cyan);
        c->setItemColor(colour);
        c->setItemPenColor(colour);
        c->setItemPenWidth(1.5);
        c->setItemsHovered(false);
        c->setHighItemOpacity();
        c->setLayer(QStringLiteral("legend"));
        c->setItemSelectable(false);
        c->setItemsVisible(false);
    }
    fitToTimeAxis(c);
    return c;
}

void TimeBasedEditingPlot::polarXyClicked(MPMaskRange ranges, bool showItem) {
    VtCustomItemRect* b = band(CurveXY);
    b->drawPolarRangesItem(ranges);
    b->setItemsVisible(showItem);
    // Only one curve's band is visible at a time.
    if (m_yxBand)
        m_yxBand->setItemsVisible(false);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void TimeBasedEditingPlot::polarYxClicked(MPMaskRange ranges, bool showItem) {
    VtCustomItemRect* b = band(CurveYX);
    b->drawPolarRangesItem(ranges);
    b->setItemsVisible(showItem);
    if (m_xyBand)
        m_xyBand->setItemsVisible(false);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void TimeBasedEditingPlot::updatePolarItemInTimePlot(MPMaskRange ranges, CurveType curveType, bool doReplot) {
    // CurveNone and any other value are ignored.
    if (curveType != CurveXY && curveType != CurveYX)
        return;
    // This can create the band, but it never changes the band's visibility.
    band(curveType)->drawPolarRangesItem(ranges);
    if (doReplot)
        plot->replot();
}

void TimeBasedEditingPlot::updateCentroids(double xyAmp, double xyPhs, double yxAmp, double yxPhs) {
    const auto line = [this](CurveType curve, double amp, double phs) {
        // A zero-width range (magMin == magMax, phaseStart == phaseEnd) draws a line at the
        // centroid. Its visibility follows the last showCentroids state.
        MPMaskRange r;
        r.curve = curve;
        r.magMin = r.magMax = amp;
        r.phaseStart = r.phaseEnd = phs;
        r.empty = false;
        VtCustomItemRect* c = centroid(curve);
        c->drawPolarRangesItem(r);
        c->setItemsVisible(m_centroidsShown);
    };
    line(CurveXY, xyAmp, xyPhs);
    line(CurveYX, yxAmp, yxPhs);
}

void TimeBasedEditingPlot::showCentroids(bool tf, bool doReplot) {
    // Before both centroids exist, the flag is left unchanged, so updateCentroids later uses the
    // earlier state.
    if (m_xyCentroid && m_yxCentroid) {
        m_xyCentroid->setItemsVisible(tf);
        m_yxCentroid->setItemsVisible(tf);
        m_centroidsShown = tf;
    }
    if (doReplot)
        plot->replot();
}

void TimeBasedEditingPlot::showCentroids(bool tf) {
    showCentroids(tf, true);
}
