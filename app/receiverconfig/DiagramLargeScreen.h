#pragma once

#include "receiverconfig/DiagramScreen.h"

// The large screen of the ZT40 panel: 250 × 180.
class DiagramLargeScreen : public DiagramScreen {
public:
    DiagramLargeScreen(int x, int y, QGraphicsItem* parent);

    QRectF boundingRect() const override;
};
