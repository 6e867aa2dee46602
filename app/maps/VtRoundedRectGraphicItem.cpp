/*
 * Draws the rounded marker. The bounding box grows by the pen margin on each side, and painting
 * fills the shape white before drawing it again with the item's pen and brush.
 */
#include "maps/VtRoundedRectGraphicItem.h"

#include <QPainter>

VtRoundedRectGraphicItem::VtRoundedRectGraphicItem(QPointF position, QGraphicsItem* parent)
    : VtGraphicItem(position, parent) {
    m_width = 10;
    m_height = 15;
}

QRectF VtRoundedRectGraphicItem::boundingRect() const {
    return QRectF(m_position.x() - m_penMargin, m_position.y() - m_penMargin, m_width + 2 * m_penMargin,
                  m_height + 2 * m_penMargin);
}

QPainterPath VtRoundedRectGraphicItem::shape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(m_position.x(), m_position.y(), m_width, m_height), m_cornerRadius, m_cornerRadius);
    return path;
}

void VtRoundedRectGraphicItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QPainterPath path = shape();
    // Clipping to the bounding rectangle keeps a stroke wider than the margin inside the area the
    // scene repaints.
    painter->setClipRect(boundingRect());
    painter->setBrush(QBrush(Qt::white));
    painter->drawPath(path);
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawPath(path);
}
