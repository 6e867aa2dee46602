#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QString>

// Base of every selectable element of a receiver front panel: channel connectors, the network
// port and the GNSS block. Its bounding rectangle starts at its own position, so an element
// placed at (x, y) is drawn at (2x, 2y) of the panel.
class DiagramItem : public QGraphicsItem {
public:
    explicit DiagramItem(QGraphicsItem* parent);

    // Reloads the element's state from the configuration of the scene that holds it.
    virtual void init() = 0;

    QString id;
    bool selectable = false; // reacts to hover and can be selected
    bool selected = false;   // written only by SelectionHandler
    bool hovered = false;

protected:
    // The round elements (network port, GNSS block): the outline of `rect` with corner radius
    // `radius`, filled with `fill`, the highlight tints at `alpha`, and `text` centred when the
    // element is selectable.
    void paintRoundElement(QPainter* painter, qreal radius, const QColor& fill, int alpha, const QString& text,
                           bool textInLastPen) const;

    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    // Keeps the press accepted so that the element becomes the scene's mouse grabber.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};
