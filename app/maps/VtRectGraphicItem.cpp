/*
 * Gives the rectangle item a hit shape of its width and height at its stored position.
 */
#include "maps/VtRectGraphicItem.h"

VtRectGraphicItem::VtRectGraphicItem(QPointF position, QGraphicsItem* parent) : VtGraphicItem(position, parent) {}

QPainterPath VtRectGraphicItem::shape() const {
    QPainterPath path;
    path.addRect(QRectF(m_position.x(), m_position.y(), m_width, m_height));
    return path;
}
