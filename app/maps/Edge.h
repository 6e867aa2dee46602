#pragma once

#include <QGraphicsItemGroup>
#include <QLineF>
#include <QObject>
#include <QTransform>

class QGraphicsLineItem;
class QGraphicsPolygonItem;

// An arrow between two map points: a one-pixel shaft and a head at the second point, ten pixels
// long at the view scale last received.
class Edge : public QObject, public QGraphicsItemGroup {
    Q_OBJECT
public:
    static constexpr double Z = 3.6;
    static constexpr double HEAD_PIXELS = 10;
    static constexpr double HEAD_UNITS_UNSCALED = 7;

    Edge(const QString& name, QGraphicsItem* parent = nullptr);

    void setLine(QLineF line);

    QGraphicsLineItem* shaft() const { return m_line; }
    QGraphicsPolygonItem* arrowHead() const { return m_arrowHead; }
    double scaleFactor() const { return m_scaleFactor; }

public slots:
    void parentScaleChanged(QTransform t);

private:
    QGraphicsLineItem* m_line = nullptr;
    QGraphicsPolygonItem* m_arrowHead = nullptr;
    double m_scaleFactor = 0;
};
