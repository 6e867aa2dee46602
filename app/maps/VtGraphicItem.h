#pragma once

#include <QBrush>
#include <QGraphicsItem>
#include <QPen>
#include <QPointF>

// Base of the marker shapes of a map item: brush, outline pen, anchor and size. Sizes are in the
// units of the owning group, which the map item scales so that they end up as screen pixels.
class VtGraphicItem : public QGraphicsItem {
public:
    VtGraphicItem(QPointF position, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    QPainterPath shape() const override = 0;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

    virtual void setHorizontalScaleFactor(double factor);

    void setBrush(const QBrush& brush);
    void setSelected(bool selected);
    void setPenStyle(Qt::PenStyle style);
    void transformItem(bool scaleUp);

    const QBrush& brush() const { return m_brush; }
    const QPen& pen() const { return m_pen; }
    double horizontalScaleFactor() const { return m_horizontalScaleFactor; }
    QPointF position() const { return m_position; }

    static constexpr double PEN_WIDTH = 1.5;
    static constexpr double SELECTED_PEN_WIDTH = 5.0;
    static constexpr double ENLARGEMENT = 2.3;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

    QBrush m_brush;
    QPen m_pen;
    double m_horizontalScaleFactor = 0;
    QPointF m_position;
    double m_penMargin = 5;
    double m_width = 15;
    double m_height = 15;
};
