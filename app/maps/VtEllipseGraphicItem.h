/*
 * Declares the ellipse marker, a VtGraphicItem that overrides only its outline.
 */
#pragma once

#include "maps/VtGraphicItem.h"

class VtEllipseGraphicItem : public VtGraphicItem {
public:
    VtEllipseGraphicItem(QPointF position, QGraphicsItem* parent = nullptr);
    QPainterPath shape() const override;
};
