/*
 * Draws a rounded grey screen 100 by 80 units. Its bounding rectangle starts at the item's own
 * position, so that offset applies on top of setPos: a screen made at (70, 68) is drawn from (140,
 * 136).
 */
#include "receiverconfig/DiagramScreen.h"

#include <QPainter>
#include <QPainterPath>

DiagramScreen::DiagramScreen(int x, int y, QGraphicsItem* parent) : QGraphicsItem(parent) {
    setPos(x, y);
}

QRectF DiagramScreen::boundingRect() const {
    return QRectF(pos().x(), pos().y(), 100, 80);
}

void DiagramScreen::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath screen;
    screen.addRoundedRect(boundingRect(), 15, 15);
    // The fill covers the inner half of the outline.
    painter->setPen(QPen(QBrush(QColor(192, 192, 192)), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawPath(screen);
    painter->fillPath(screen, QColor(128, 128, 128));
}
