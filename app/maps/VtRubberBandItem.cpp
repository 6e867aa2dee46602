/*
 * Draws a selection rectangle in item coordinates with its origin at the start point, so it spans
 * (0, 0) to end minus start. Each drawTo restarts the pacing timer, whose timeout is forwarded as
 * this item's own signal.
 */
#include "maps/VtRubberBandItem.h"

#include "maps/VtLineItem.h"

#include <QPainter>
#include <QTimer>

VtRubberBandItem::VtRubberBandItem(QPointF start, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsItem(parent), m_start(start) {
    setPos(m_start);
    setZValue(VtLineItem::TOOL_Z);
    m_timer = new QTimer();
    m_timer->setInterval(VtLineItem::PACING_MS);
    connect(m_timer, &QTimer::timeout, this, &VtRubberBandItem::timeout);
}

VtRubberBandItem::~VtRubberBandItem() { delete m_timer; }

void VtRubberBandItem::drawTo(QPointF point) {
    // Called before m_end changes because boundingRect depends on it; otherwise the scene keeps a
    // stale index and repaint area.
    prepareGeometryChange();
    m_end = point;
    update(QRectF(QPointF(0, 0), m_end - m_start));
    m_timer->start();
}

QRectF VtRubberBandItem::boundingRect() const {
    return QRectF(0, 0, m_end.x() - m_start.x(), m_end.y() - m_start.y());
}

QPainterPath VtRubberBandItem::shape() const {
    QPainterPath path;
    path.addRect(boundingRect().normalized());
    return path;
}

void VtRubberBandItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setPen(QPen(QBrush(Qt::darkBlue), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QColor(173, 173, 235, 80));
    painter->drawRect(boundingRect());
}
