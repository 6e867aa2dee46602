#pragma once

#include "maps/VtGraphicItem.h"

// The dipole marker, 10 wide and 15 high; its fill sits on white so a translucent status colour
// reads the same over any tile.
class VtRoundedRectGraphicItem : public VtGraphicItem {
public:
    VtRoundedRectGraphicItem(QPointF position, QGraphicsItem* parent = nullptr);
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private:
    double m_cornerRadius = 5;
};
