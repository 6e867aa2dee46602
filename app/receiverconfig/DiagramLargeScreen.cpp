/*
 * Only the bounding size differs from DiagramScreen; everything else is inherited.
 */
#include "receiverconfig/DiagramLargeScreen.h"

DiagramLargeScreen::DiagramLargeScreen(int x, int y, QGraphicsItem* parent) : DiagramScreen(x, y, parent) {}

QRectF DiagramLargeScreen::boundingRect() const {
    return QRectF(pos().x(), pos().y(), 250, 180);
}
