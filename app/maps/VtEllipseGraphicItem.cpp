/*
 * Gives the ellipse marker its outline: an ellipse filling the m_width by m_height box at
 * m_position, used for hit tests and painting.
 */
#include "maps/VtEllipseGraphicItem.h"

VtEllipseGraphicItem::VtEllipseGraphicItem(QPointF position, QGraphicsItem* parent) : VtGraphicItem(position, parent) {}

QPainterPath VtEllipseGraphicItem::shape() const {
    QPainterPath path;
    path.addEllipse(QRectF(m_position.x(), m_position.y(), m_width, m_height));
    return path;
}
