#pragma once

#include <QGraphicsLineItem>
#include <QObject>
#include <QPointF>

class QTimer;
class VtMapProjection;

// A straight line from a fixed point to the pointer: the ruler (with a projection, for its ground
// length), the line selection (with a pacing timer) and the receiver links of a map.
class VtLineItem : public QObject, public QGraphicsLineItem {
    Q_OBJECT
public:
    static constexpr int PACING_MS = 20;
    static constexpr double TOOL_Z = 1000;

    VtLineItem(QPointF start, bool withTimer, QGraphicsItem* parent = nullptr);
    VtLineItem(QPointF start, VtMapProjection& projection, QGraphicsItem* parent = nullptr);
    ~VtLineItem() override;

    void drawTo(QPointF point);
    // Ground length in whole metres, truncated; 0 without a projection.
    int getLineDistance() const;

    QPointF startPoint() const { return m_start; }
    QPointF endPoint() const { return m_end; }
    QTimer* timer() const { return m_timer; }

signals:
    void timeout();

public slots:
    void selectTimeout();

private:
    void init(bool withTimer);

    QPointF m_start;
    QPointF m_end;
    VtMapProjection* m_projection = nullptr;
    QTimer* m_timer = nullptr;
    bool m_timeoutPending = false;
};
