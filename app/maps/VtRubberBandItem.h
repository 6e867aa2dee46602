#pragma once

#include <QGraphicsItem>
#include <QObject>
#include <QPointF>

class QTimer;

// The translucent rectangle of the rubber-band selection; its timer fires 20 ms after the last move.
class VtRubberBandItem : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    VtRubberBandItem(QPointF start, QGraphicsItem* parent = nullptr);
    ~VtRubberBandItem() override;

    void drawTo(QPointF point);
    // Not normalised: negative width or height when the pointer is left of or below the start.
    QRectF boundingRect() const override;
    // Hit tests use the normalised rectangle, so a band dragged left or down selects the same.
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

    QTimer* timer() const { return m_timer; }

signals:
    void timeout();

private:
    QPointF m_start;
    QPointF m_end;
    QTimer* m_timer = nullptr;
};
