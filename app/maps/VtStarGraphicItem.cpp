/*
 * Builds a star marker centred on its position that keeps its size under view zoom, with an
 * outline that alternates outer-radius tips and inner-radius notches.
 */
#include "maps/VtStarGraphicItem.h"

#include <cmath>

VtStarGraphicItem::VtStarGraphicItem(QPointF position, QGraphicsItem* parent) : VtGraphicItem(position, parent) {
    setPos(position);
    setFlag(QGraphicsItem::ItemIgnoresTransformations);
}

QRectF VtStarGraphicItem::boundingRect() const {
    return QRectF(-m_outerRadius, -m_outerRadius, 2 * m_outerRadius, 2 * m_outerRadius);
}

QVector<QPointF> VtStarGraphicItem::corners() const {
    QVector<QPointF> points;
    points.reserve(2 * m_pointCount);
    for (int i = 0; i < m_pointCount; ++i) {
        // Starting at −π/2 puts the first tip straight up, since scene y grows downward; each
        // notch lies π/count past its tip, halfway to the next one.
        const double a = i * 2 * M_PI / m_pointCount - M_PI / 2;
        points.append(QPointF(m_outerRadius * std::cos(a), m_outerRadius * std::sin(a)));
        const double b = a + M_PI / m_pointCount;
        points.append(QPointF(m_innerRadius * std::cos(b), m_innerRadius * std::sin(b)));
    }
    return points;
}

QPainterPath VtStarGraphicItem::shape() const {
    const QVector<QPointF> points = corners();
    QPainterPath path;
    path.moveTo(points.first());
    // The first point is repeated as a zero-length line after moveTo, and closeSubpath joins the
    // last notch back to it.
    for (const QPointF& p : points)
        path.lineTo(p);
    path.closeSubpath();
    return path;
}
