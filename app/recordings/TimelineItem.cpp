/*
 * Draws one recording as a bar in scene seconds, with a child label that ignores the view's zoom
 * and clips to the bar. Hover and selection both grow the bar vertically about its stored centre,
 * and keepLabelInPlace shifts the label back to where it was. Selection reaches selectChangeEvent
 * through itemChange, and m_selectionGuard stops the item's own setSelected call from recursing.
 * Ongoing recordings fade to white over their last day and get a dotted right edge. Ctrl presses
 * are left unhandled.
 */
#include "recordings/TimelineItem.h"

#include "recordings/Timeline.h"
#include "recordings/TimelineScale.h"
#include "recordings/TimelineTextItem.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>

namespace {
// Vertical factor applied to a hovered or selected bar.
constexpr double GrowFactor = 1.5;
// Outline width in pixels; the pen is cosmetic, so the width ignores zoom.
constexpr double SelectedOutline = 4.0;
} // namespace

TimelineItem::TimelineItem(TimelineItemProperties properties, double x, double y, double width, double height,
                           QGraphicsItem* parent)
    : QGraphicsRectItem(x, y, width, height, parent), m_props(std::move(properties)) {
    setAcceptHoverEvents(true);
    setFlag(ItemClipsToShape, true);
    // The label clips itself to the bar, or stands beside a bar too short for its name.
    setFlag(ItemIsSelectable, false);
    setData(0, m_props.uuid);

    m_label = new TimelineTextItem(m_props.primaryText, this);
    m_label->setFlag(ItemIgnoresTransformations, true);
    m_label->setFlag(ItemUsesExtendedStyleOption, false);
    m_label->setFlag(ItemClipsToShape, true);
    m_label->setFlag(ItemClipsChildrenToShape, true);
    // The second line of the label is the recording's start time, written down to the second.
    m_label->addSecondaryText(m_props.startTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    m_label->setPos(x, y);

    // Kept as the fixed point for growing, since the rect does not change after construction.
    m_centre = QPointF(x + width / 2.0, y + height / 2.0);
    setPen(Qt::NoPen);
    setZValue(1.0);
    setCursor(Qt::ArrowCursor);
    m_outlineStyle = (m_props.warningFlags & TimelineItemProperties::DASHED_OUTLINE_WARNING) ? Qt::DashLine
                                                                                             : Qt::SolidLine;
    updateState();
}

void TimelineItem::updateMetadata(const TimelineItemProperties& properties) {
    m_props = properties;
    updateState();
}

void TimelineItem::updateState() {
    // A disabled bar is drawn gray, whatever its brush.
    setBrush(isEnabled() ? m_props.brush : QBrush(Qt::gray));
    setToolTip(m_props.toolTip);
    m_label->updatePrimaryText(m_props.primaryText);
}

void TimelineItem::setItemEnabled(bool enabled) {
    setEnabled(enabled);
    updateState();
    update();
}

QBrush TimelineItem::currentFill() const {
    const QColor base = isEnabled() ? m_props.brush.color() : QColor(Qt::gray);
    if (!m_props.ongoing)
        return isEnabled() ? m_props.brush : QBrush(Qt::gray);
    const QRectF r = boundingRect();
    const double x = static_cast<int>(r.x());
    const double w = static_cast<int>(r.width());
    // Ongoing bars fade over their last day of width, or over the whole bar if it is shorter. With
    // x = 1000, w = 200000 and 86400 seconds per day, the fade runs from 114600 to 201000.
    QLinearGradient gradient(x + w - std::min(w, TimelineScale::SecondsPerDay), 0.0, x + w, 0.0);
    gradient.setColorAt(0.0, base);
    gradient.setColorAt(1.0, Qt::white);
    return QBrush(gradient);
}

void TimelineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    const QRectF onScreen = painter->worldTransform().mapRect(boundingRect());
    // The label ignores transformations, so it needs the bar's on-screen width to fit or clip its
    // text.
    m_label->updateGlobalWidth(onScreen.width());

    QPen pen(Qt::black);
    pen.setCapStyle(Qt::RoundCap);
    pen.setCosmetic(true);
    pen.setStyle(m_outlineStyle);
    pen.setWidth(static_cast<int>(m_outlineWidth));

    setBrush(currentFill());
    QStyleOptionGraphicsItem copy(*option);
    // Clearing the selected state stops the base class from drawing its own selection frame; the
    // outline below stands for it.
    copy.state &= ~QStyle::State_Selected;
    QGraphicsRectItem::paint(painter, &copy, widget);

    painter->save();
    // Lifted so that the half of the outline lying outside the clipped rect still shows.
    painter->setClipping(false);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    if (!m_props.ongoing) {
        painter->setPen(pen);
        painter->drawRect(boundingRect());
    } else {
        const QRectF r = boundingRect();
        const double x = static_cast<int>(r.x());
        const double y = static_cast<int>(r.y());
        const double w = static_cast<int>(r.width());
        const double h = static_cast<int>(r.height());
        painter->setPen(pen);
        painter->drawLine(QPointF(x, y), QPointF(x + w, y));
        painter->drawLine(QPointF(x, y), QPointF(x, y + h));
        painter->drawLine(QPointF(x, y + h), QPointF(x + w, y + h));
        QPen open(pen);
        open.setStyle(Qt::DotLine);
        painter->setPen(open);
        // The open end of an ongoing recording is dotted.
        painter->drawLine(QPointF(x + w, y), QPointF(x + w, y + h));
    }
    painter->restore();
}

void TimelineItem::growAboutCentre() {
    // The bar is scaled about its centre. With a centre y of 50 and a height of 15, it grows to
    // 22.5, spanning 38.75 to 61.25.
    setTransform(QTransform::fromTranslate(m_centre.x(), m_centre.y())
                     .scale(1.0, GrowFactor)
                     .translate(-m_centre.x(), -m_centre.y()));
}

void TimelineItem::keepLabelInPlace() {
    // The label ignores transformations, so it would ride down with the bar's top edge.
    const double shift = rect().top() - transform().map(m_label->pos()).y();
    m_label->setTransform(QTransform::fromTranslate(0.0, shift));
}

void TimelineItem::selectChangeEvent(bool selected) {
    if (selected) {
        if (scene()) {
            // Clear of the row labels' column, which covers bars scrolled under it.
            for (QGraphicsView* view : scene()->views()) {
                if (auto* timeline = qobject_cast<Timeline*>(view))
                    timeline->bringIntoView(this);
                else
                    view->ensureVisible(this, 70, 0);
            }
        }
        growAboutCentre();
        keepLabelInPlace();
    } else {
        resetTransform();
        m_label->resetTransform();
    }
    // With the guard off, itemChange does not call back into this method while setSelected runs.
    m_selectionGuard = false;
    setSelected(selected);
    m_selectionGuard = true;
    m_outlineWidth = selected ? SelectedOutline : 0.0;
    update();
}

void TimelineItem::setHovered(bool hovered) {
    m_hovered = hovered;
    // Called before the transform changes, so the scene index learns of the new extent.
    prepareGeometryChange();
    setTransformOriginPoint(m_centre);
    if (hovered || isSelected()) {
        growAboutCentre();
        // A selected bar already shifted its label when it was selected.
        if (hovered && !isSelected())
            keepLabelInPlace();
    } else {
        resetTransform();
        m_label->resetTransform();
    }
    update();
}

QVariant TimelineItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Ignored while the item is outside a scene or while selectChangeEvent is setting the
    // selection itself.
    if (change == ItemSelectedChange && m_selectionGuard && scene())
        selectChangeEvent(value.toBool());
    return QGraphicsRectItem::itemChange(change, value);
}

void TimelineItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    QGraphicsRectItem::hoverEnterEvent(event);
    setHovered(true);
    emit hoverChanged(true, this);
}

void TimelineItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    QGraphicsRectItem::hoverLeaveEvent(event);
    setHovered(false);
    emit hoverChanged(false, this);
}

void TimelineItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl presses are ignored here, so this item does not select on them and the press goes
        // on to whatever handles ignored events.
        event->ignore();
        return;
    }
    QGraphicsRectItem::mousePressEvent(event);
}
