// The timeline's horizontal scale and scroll position: zoom steps, the full view's fit, the kept
// scale of a reopened view, and bringing a bar into view.
#include "recordings/Timeline.h"

#include "recordings/TimelineItem.h"
#include "recordings/TimelineTextItem.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace TimelineScale;

namespace {

// Room kept beside the bars when the full view fits them (the row labels and buttons); more on
// each side when the row labels are wider.
constexpr int FitMargin = 320;
// Between the row labels and the first bar the full view shows.
constexpr int LabelGap = 10;

} // namespace

double Timeline::horizontalScale() const {
    return transform().m11();
}

int Timeline::barMargin() const {
    return std::max(70, static_cast<int>(m_labelColumnWidth) + LabelGap);
}

namespace {

// Where a bar's name stands in the viewport at the view's present scale: over the bar when the bar
// holds it, else just right of the bar's end. Worked out from the text: the label's own box keeps
// the bar's width of the last paint, stale right after a change of scale.
QRectF nameOnScreen(const QGraphicsItem* bar, const QTransform& vt) {
    const auto* item = dynamic_cast<const TimelineItem*>(bar);
    const TimelineTextItem* label = item ? item->label() : nullptr;
    if (!label)
        return {};
    const QRectF barAt = vt.mapRect(item->rect());
    const QRectF box = label->deviceTransform(vt).mapRect(label->boundingRect());
    if (barAt.width() >= label->nameInsideWidth())
        return QRectF(barAt.left(), box.top(), barAt.width(), box.height());
    return QRectF(barAt.right(), box.top(), label->nameBesideWidth(), box.height());
}

} // namespace

bool Timeline::standsClear(const QGraphicsItem* bar) const {
    const QTransform vt = viewportTransform();
    const QRectF buttons = QRectF(m_zoomIn->geometry().united(m_fullView->geometry()));
    const QRectF name = nameOnScreen(bar, vt);
    const QRectF shown = vt.mapRect(bar->sceneBoundingRect()).united(name);
    const QRectF under = name.intersected(buttons);
    const bool underButtons = under.width() > 1.0 && under.height() > 1.0;
    return !underButtons && shown.left() >= m_labelColumnWidth + 4.0 && shown.right() <= viewport()->width();
}

void Timeline::bringIntoView(const QGraphicsItem* bar) {
    const QRectF at = viewportTransform().mapRect(bar->sceneBoundingRect());
    const QSize port = viewport()->size();
    const double left = barMargin();
    const double right = std::max(0.0, std::min(left, port.width() - left - at.width()));
    // A bar the user already sees whole, its name included, stays where it is: scrolling it to
    // the margins would push the other bars of a narrow view under the row labels.
    QScrollBar* h = horizontalScrollBar();
    if (!standsClear(bar)) {
        // The labels' side last, so it wins when the bar is wider than the room between the margins.
        if (at.right() > port.width() - right)
            h->setValue(h->value() + static_cast<int>(std::ceil(at.right() - (port.width() - right))));
        const QRectF now = viewportTransform().mapRect(bar->sceneBoundingRect());
        if (now.left() < left)
            h->setValue(h->value() - static_cast<int>(std::ceil(left - now.left())));
    }
    const QRectF now = viewportTransform().mapRect(bar->sceneBoundingRect());
    QScrollBar* v = verticalScrollBar();
    if (now.bottom() > port.height())
        v->setValue(v->value() + static_cast<int>(std::ceil(now.bottom() - port.height())));
    const QRectF then = viewportTransform().mapRect(bar->sceneBoundingRect());
    if (then.top() < m_rowHeight)
        v->setValue(v->value() - static_cast<int>(std::ceil(m_rowHeight - then.top())));
    // A resize keeps what the user was brought to; the user's own pick of a bar, by the mouse or
    // the keys, also ends the placing of a reopened view's bars (see viewportEvent and the scroll
    // bar's actions), an owner's pick while the view is still laid out does not.
    m_savedScroll = h->value();
}

void Timeline::keepUserScroll(int value) {
    m_savedScroll = value;
    m_placeBars = false;
}

bool Timeline::viewportEvent(QEvent* event) {
    // The mouse moves the view without the scroll bar's actions: a hand drag of the background, a
    // bar picked and brought into view. Where it takes the view, a resize keeps.
    const bool byMouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove;
    const int before = horizontalScrollBar()->value();
    const bool handled = QGraphicsView::viewportEvent(event);
    if (byMouse && horizontalScrollBar()->value() != before)
        keepUserScroll(horizontalScrollBar()->value());
    return handled;
}

void Timeline::reconstructTimeline() {
    m_hovered = nullptr;
    constructTimeline();
    // Without a kept scale (no zoom by the user, none stored) the view is the fitted one, as a
    // resize makes it: bars arriving one by one from an import are fitted each time, so none
    // lies off screen. A kept scale read from the settings is applied when the first bars come:
    // a reopened project's recordings arrive after the view has had its size.
    if (!m_bars.isEmpty() && viewport()->width() > 0 && (!isUsableScale(m_keptScale) || !m_keptScaleShown)) {
        const bool first = isUsableScale(m_keptScale);
        applyKeptScaleOrFit();
        // Still kept: a stored scale too small for these bars has given way to a fit.
        if (first && isUsableScale(m_keptScale)) {
            // The stored scroll position belongs to the last session's view; the recordings are
            // what the user comes back to, placed anew while the view is still being laid out.
            m_placeBars = true;
            placeBars();
            updateTimeTicks();
        }
        return;
    }
    updateTimeTicks();
}

void Timeline::placeBars() {
    // Centred with their names in the room right of the row labels when they fit there; else the
    // bars alone start right of the labels when they fit, else they are centred in the whole view.
    const QTransform vt = viewportTransform();
    const double left = vt.map(m_barsRect.topLeft()).x();
    double right = vt.map(m_barsRect.topRight()).x();
    for (TimelineItem* bar : qAsConst(m_bars)) {
        if (bar->isVisible())
            right = std::max(right, nameOnScreen(bar, vt).right());
    }
    const double width = m_barsRect.width() * horizontalScale();
    const double room = viewport()->width() - barMargin() - LabelGap;
    double shift = left + width / 2.0 - viewport()->width() / 2.0;
    if (right - left <= room)
        shift = (left + right) / 2.0 - (barMargin() + room / 2.0);
    else if (width <= room)
        shift = left - barMargin();
    QScrollBar* h = horizontalScrollBar();
    h->setValue(h->value() + static_cast<int>(std::lround(shift)));
    m_savedScroll = h->value();
}

QRectF Timeline::visibleBarsRect() const {
    QRectF rect;
    for (TimelineItem* bar : qAsConst(m_bars))
        if (bar->isVisible())
            rect = rect.isNull() ? bar->rect() : rect.united(bar->rect());
    return rect;
}

void Timeline::applyKeptScaleOrFit() {
    // The dialogs' timelines share one stored scale, and a project's recordings change between
    // sessions: a stored scale that would squeeze these bars into a sliver of the room the full
    // view gives them is not the user's view of them, so they are fitted instead.
    if (isUsableScale(m_keptScale) && !m_keptScaleShown && !m_bars.isEmpty()) {
        int left = 0;
        int usable = 0;
        fitRoom(left, usable);
        const QRectF visibleBars = visibleBarsRect();
        if (visibleBars.width() > 0.0 && m_keptScale * visibleBars.width() < usable / 4.0)
            m_keptScale = -1.0;
    }
    if (!isUsableScale(m_keptScale)) {
        recalculateScale(true);
        return;
    }
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    applyScale(m_keptScale);
    // Through the scroll bar's signal: the view follows only what the bar reports.
    if (m_placeBars)
        placeBars();
    else
        horizontalScrollBar()->setValue(m_savedScroll);
    m_keptScaleShown = m_keptScaleShown || !m_bars.isEmpty();
    updateTimeTicks();
}


void Timeline::applyScale(double scale) {
    // A scene grown first keeps the view from being pulled back while the scale changes.
    fitSceneToScale(std::min(scale, horizontalScale()));
    setTransform(QTransform::fromScale(scale, 1.0));
    fitSceneToScale(scale);
}

int Timeline::fitSide() const {
    return std::max(FitMargin, 2 * barMargin()) / 2;
}

void Timeline::fitSceneToScale(double scale) {
    if (m_axis.isEmpty() || m_allBarsRect.isNull() || !isUsableScale(scale))
        return;
    // The scene reaches a full view's margin beyond the bars, in pixels at this scale: the first
    // and last bars can always be brought clear of the row labels, however near they lie to the
    // axis' ends.
    const double pad = fitSide() / scale;
    const double left = std::min(0.0, m_allBarsRect.left() - pad);
    const double right = std::max(m_axis.days * SecondsPerDay + LeftMargin, m_allBarsRect.right() + pad);
    const QRectF now = sceneRect();
    if (!qFuzzyCompare(now.left() + 1.0, left + 1.0) || !qFuzzyCompare(now.right() + 1.0, right + 1.0))
        setSceneRect(left, 0, right - left, now.height());
    for (QGraphicsLineItem* line : qAsConst(m_trackLines))
        line->setLine(left, line->line().y1(), right, line->line().y2());
    if (m_headerBand)
        m_headerBand->setRect(left, 0, right - left, m_rowHeight);
}

void Timeline::zoomBy(double factor) {
    if (m_records.isEmpty() || m_axis.isEmpty())
        return;
    m_placeBars = false;
    fitSceneToScale(horizontalScale() * std::min(factor, 1.0));
    scale(factor, 1.0);
    fitSceneToScale(horizontalScale());
    // Without a kept scale the step starts one from the scale it reached.
    if (isUsableScale(m_keptScale))
        m_keptScale *= factor;
    else
        m_keptScale = horizontalScale();
    updateTimeTicks();
}

void Timeline::zoomInStep() {
    zoomBy(ZoomStep);
}

void Timeline::zoomOutStep() {
    zoomBy(1.0 / ZoomStep);
}

void Timeline::fullView() {
    if (m_records.isEmpty() || m_axis.isEmpty())
        return;
    m_zoomIn->setEnabled(true);
    m_zoomOut->setEnabled(true);
    recalculateScale(true);
    // The view the user asked for is the one a resize keeps: a kept zoom from before would come
    // back at the full view's scroll position, far from the bars.
    if (isUsableScale(m_keptScale))
        m_keptScale = horizontalScale();
    m_placeBars = false;
}

void Timeline::recalculateScale() {
    recalculateScale(false);
}

void Timeline::fitRoom(int& left, int& usable) const {
    // The bars stand between equal margins, the left one clear of the row labels. A view too
    // narrow for both gives the bars the room right of the labels; one narrower than the labels
    // still fits the bars into its whole width.
    const int width = viewport()->width();
    left = fitSide();
    usable = width - 2 * left;
    if (usable < width / 2) {
        left = barMargin();
        usable = width - left - LabelGap;
    }
    if (usable <= 0) {
        left = 0;
        usable = width;
    }
}

void Timeline::recalculateScale(bool recalculateZoomLimit) {
    const int width = viewport()->width();
    int left = 0;
    int usable = 0;
    fitRoom(left, usable);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    const QRectF visibleBars = visibleBarsRect();
    if (!visibleBars.isEmpty())
        m_barsRect = visibleBars;
    if (recalculateZoomLimit && !m_axis.isEmpty() && m_barsRect.width() > 0 && usable > 0) {
        // A name beside a bar near the right end stays whole inside the view as well. The names
        // are measured from their text: the label's box holds the bar's width from the last paint,
        // which would count a long bar twice and shrink the bars at each fit.
        QVector<NamedBar> named;
        for (TimelineItem* bar : qAsConst(m_bars)) {
            if (!bar->isVisible())
                continue;
            const TimelineTextItem* name = bar->label();
            named << NamedBar{bar->rect().right() - m_barsRect.left(), bar->rect().width(),
                              name ? name->nameInsideWidth() : 0.0, name ? name->nameBesideWidth() : 0.0};
        }
        const double scale = fullViewScale(usable, m_barsRect.width(), width - left - LabelGap, named);
        applyScale(scale);
        centerOn(m_barsRect.left() + (width / 2.0 - left) / scale, m_barsRect.center().y());
        saveScaling();
    }
    updateTimeTicks();
}


void Timeline::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ShiftModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    if (event->angleDelta().y() <= 0) {
        if (horizontalScrollBar()->minimum() < horizontalScrollBar()->maximum())
            zoomBy(1.0 / ZoomStep);
    } else if (horizontalScale() <= MaxScale) {
        zoomBy(ZoomStep);
    }
    event->accept();
}

void Timeline::resizeEvent(QResizeEvent* event) {
    // The standard handling first: its resize anchor would move the scroll position restored here.
    QGraphicsView::resizeEvent(event);
    if (!m_records.isEmpty() && !m_axis.isEmpty())
        applyKeptScaleOrFit();
    else
        setSceneRect(QRectF(QPointF(0, 0), QSizeF(viewport()->size())));
}

