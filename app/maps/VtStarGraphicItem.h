#pragma once

#include "maps/VtGraphicItem.h"

// A five-pointed star of constant pixel size drawn around its own origin, unflipped, first point up.
class VtStarGraphicItem : public VtGraphicItem {
public:
    VtStarGraphicItem(QPointF position, QGraphicsItem* parent = nullptr);
    QRectF boundingRect() const override;
    QPainterPath shape() const override;

    // The corners in drawing order: outer, inner, outer, ...
    QVector<QPointF> corners() const;

private:
    int m_pointCount = 5;
    double m_outerRadius = 10;
    double m_innerRadius = 5;
};
