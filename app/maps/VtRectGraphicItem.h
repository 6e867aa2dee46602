/*
 * A graphic item whose shape is a plain rectangle of its size.
 */
#pragma once

#include "maps/VtGraphicItem.h"

class VtRectGraphicItem : public VtGraphicItem {
public:
    VtRectGraphicItem(QPointF position, QGraphicsItem* parent = nullptr);
    QPainterPath shape() const override;
};
