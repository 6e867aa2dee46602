#pragma once

#include "maps/VtGraphicItem.h"

// Centred on its position, apex at the smaller y (pointing down on the north-up map).
class VtTriangleGraphicItem : public VtGraphicItem {
public:
    VtTriangleGraphicItem(QPointF position, QGraphicsItem* parent = nullptr);
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
};
