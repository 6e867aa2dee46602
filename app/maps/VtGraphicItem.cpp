/*
 * Paints each marker's shape() with its brush and cosmetic pen and thickens the pen while
 * selected. transformItem enlarges the marker about its centre, and hover changes go to the owning
 * VtMapItem group.
 */
#include "maps/VtGraphicItem.h"

#include "maps/VtMapItem.h"

#include <QPainter>

VtGraphicItem::VtGraphicItem(QPointF position, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_pen(QBrush(Qt::black), PEN_WIDTH, Qt::SolidLine), m_position(position) {
    // A cosmetic pen keeps its width in screen pixels however the item is scaled.
    m_pen.setCosmetic(true);
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemIsSelectable);
}

QRectF VtGraphicItem::boundingRect() const {
    // The shapes that use this rule are square, so the width serves both sides.
    return QRectF(m_position.x() - m_penMargin / 2, m_position.y() - m_penMargin / 2, m_width + m_penMargin,
                  m_width + m_penMargin);
}

void VtGraphicItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawPath(shape());
}

void VtGraphicItem::setHorizontalScaleFactor(double factor) { m_horizontalScaleFactor = factor; }

void VtGraphicItem::setBrush(const QBrush& brush) {
    m_brush = brush;
    // An empty rect repaints the whole item.
    update(QRectF());
}

void VtGraphicItem::setSelected(bool selected) {
    // 5.0 when selected against 1.5 otherwise.
    m_pen.setWidthF(selected ? SELECTED_PEN_WIDTH : PEN_WIDTH);
    QGraphicsItem::setSelected(selected);
}

void VtGraphicItem::setPenStyle(Qt::PenStyle style) {
    m_pen.setStyle(style);
    update(QRectF());
}

void VtGraphicItem::transformItem(bool scaleUp) {
    // Announces the new bounds before the transform changes.
    prepareGeometryChange();
    const QPointF c = boundingRect().center();
    setTransformOriginPoint(c);
    if (scaleUp)
        setTransform(QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(ENLARGEMENT, ENLARGEMENT) *
                     QTransform::fromTranslate(c.x(), c.y()));
    else
        setTransform(QTransform());
}

void VtGraphicItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    // Hover is reported only for shapes grouped under a VtMapItem.
    if (auto* item = dynamic_cast<VtMapItem*>(group())) {
        item->setHovered(true);
        emit item->hoverChanged(true);
    }
    QGraphicsItem::hoverEnterEvent(event);
}

void VtGraphicItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    if (auto* item = dynamic_cast<VtMapItem*>(group())) {
        item->setHovered(false);
        emit item->hoverChanged(false);
    }
    QGraphicsItem::hoverLeaveEvent(event);
}
