#pragma once

#include <QGraphicsItem>

// A grey screen drawn on a receiver panel; anchored like the panel's elements, so a screen at
// (x, y) shows at (2x, 2y). Takes no part in selection.
class DiagramScreen : public QGraphicsItem {
public:
    DiagramScreen(int x, int y, QGraphicsItem* parent);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
