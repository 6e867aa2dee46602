/*
 * Gives the triangle's outline around m_position. For redraws it is a box of m_width by m_height
 * grown by m_penMargin on every side; for hit tests it is a closed triangle with its apex at y −
 * m_height/2 and its base at y + m_height/2.
 */
#include "maps/VtTriangleGraphicItem.h"

#include <QPolygonF>

VtTriangleGraphicItem::VtTriangleGraphicItem(QPointF position, QGraphicsItem* parent) : VtGraphicItem(position, parent) {}

QRectF VtTriangleGraphicItem::boundingRect() const {
    return QRectF(m_position.x() - m_penMargin - m_width / 2, m_position.y() - m_penMargin - m_height / 2,
                  m_width + 2 * m_penMargin, m_height + 2 * m_penMargin);
}

QPainterPath VtTriangleGraphicItem::shape() const {
    const double x = m_position.x();
    const double y = m_position.y();
    QPainterPath path;
    path.addPolygon(QPolygonF({QPointF(x, y - m_height / 2), QPointF(x - m_width / 2, y + m_height / 2),
                               QPointF(x + m_width / 2, y + m_height / 2)}));
    path.closeSubpath();
    return path;
}
