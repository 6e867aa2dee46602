/*
 * Draws a line from a fixed start to the point last given to drawTo. The item sits at the start,
 * so the line is kept in local coordinates. An optional timer paces timeout signals while drawing,
 * and a line built with a projection can report its ground length.
 */
#include "maps/VtLineItem.h"

#include "maps/VtMapProjection.h"

#include <QPen>
#include <QTimer>

VtLineItem::VtLineItem(QPointF start, bool withTimer, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsLineItem(parent), m_start(start) {
    init(withTimer);
}

VtLineItem::VtLineItem(QPointF start, VtMapProjection& projection, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsLineItem(parent), m_start(start), m_projection(&projection) {
    init(false);
}

// The timer has no parent, so the line deletes it itself.
VtLineItem::~VtLineItem() { delete m_timer; }

void VtLineItem::init(bool withTimer) {
    setPen(QPen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    setPos(m_start);
    setZValue(TOOL_Z);
    if (withTimer) {
        m_timer = new QTimer();
        m_timer->setInterval(PACING_MS);
        connect(m_timer, &QTimer::timeout, this, &VtLineItem::selectTimeout);
    }
}

void VtLineItem::drawTo(QPointF point) {
    m_end = point;
    // With start (10,10) and point (40,50), the local line runs from (0,0) to (30,40).
    setLine(QLineF(QPointF(0, 0), point - m_start));
    // The timer is restarted only after the last timeout was handled, so a resting pointer keeps
    // the selection coming every 20 ms and a moving one does not starve it.
    if (m_timer && !m_timeoutPending) {
        m_timeoutPending = true;
        m_timer->start();
    }
}

void VtLineItem::selectTimeout() {
    emit timeout();
    // Clearing the flag lets the next drawTo start the timer again.
    m_timeoutPending = false;
}

int VtLineItem::getLineDistance() const {
    // Without a projection the distance is 0.
    if (!m_projection)
        return 0;
    const ProjectionType type = m_projection->type();
    const QGeoCoordinate a = m_projection->toGeoCoord(VtMapCoordinate(m_start.x(), m_start.y(), type));
    const QGeoCoordinate b = m_projection->toGeoCoord(VtMapCoordinate(m_end.x(), m_end.y(), type));
    // distanceTo gives metres, truncated to a whole number.
    return int(a.distanceTo(b));
}
