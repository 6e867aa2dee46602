/*
 * Builds an arrow from two children of one item group, a cosmetic shaft and a filled triangle at
 * the line's end. setLine recomputes the triangle from the line's direction and from the scale
 * last passed to parentScaleChanged, so the scale must arrive first for the head to be sized in
 * pixels.
 */
#include "maps/Edge.h"

#include <QBrush>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QPen>
#include <cmath>

Edge::Edge(const QString&, QGraphicsItem* parent) : QObject(nullptr), QGraphicsItemGroup(parent) {
    m_line = new QGraphicsLineItem();
    QPen shaftPen(Qt::blue, 0);
    shaftPen.setCosmetic(true);
    m_line->setPen(shaftPen);
    addToGroup(m_line);
    m_arrowHead = new QGraphicsPolygonItem();
    QPen headPen(QBrush(Qt::black), 3, Qt::SolidLine);
    headPen.setCosmetic(true);
    m_arrowHead->setPen(headPen);
    m_arrowHead->setBrush(QBrush(Qt::blue));
    addToGroup(m_arrowHead);
    setZValue(Z);
}

void Edge::parentScaleChanged(QTransform t) { m_scaleFactor = t.m11(); }

void Edge::setLine(QLineF line) {
    prepareGeometryChange();
    m_line->setLine(line);
    // Two stations at one place (a repeated recording) have no direction to point in.
    if (!(line.length() > 0)) {
        m_arrowHead->setPolygon(QPolygonF());
        return;
    }
    const double s = m_scaleFactor > 0 ? HEAD_PIXELS / m_scaleFactor : HEAD_UNITS_UNSCALED;
    const QPointF p1 = line.p1();
    const QPointF p2 = line.p2();
    // Example: a line along +x gives a = 0, turned to 2π, so the corners are p2 + s·(−0.87, 0.5)
    // and p2 + s·(−0.87, −0.5), a 60° head behind the tip.
    double a = std::acos((p2.x() - p1.x()) / line.length());
    if (p2.y() - p1.y() >= 0)
        a = 2 * M_PI - a;
    const QPointF left = p2 + s * QPointF(std::sin(a - M_PI / 3), std::cos(a - M_PI / 3));
    const QPointF right = p2 + s * QPointF(std::sin(a - 2 * M_PI / 3), std::cos(a - 2 * M_PI / 3));
    m_arrowHead->setPolygon(QPolygonF({p2, left, right, p2}));
}
