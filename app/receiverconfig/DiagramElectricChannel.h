#pragma once

#include "receiverconfig/DiagramReceiverChannel.h"

class QGraphicsSimpleTextItem;

// An electric connector: a black body with the red (positive) and black electrodes, the
// electrode distances (or, outside MT, the dipole length), gain and low-pass filter.
class DiagramElectricChannel : public DiagramReceiverChannel {
public:
    DiagramElectricChannel(const QString& tag, double x, double y, bool mirrored, QGraphicsItem* parent);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void init() override;
    void buildMenu(QMenu& menu) override;

    // Left edge of the red electrode in item coordinates.
    qreal redElectrodeX() const;

    bool mirrored = false;
    bool dipoleOnly = false;
    double positiveDistance = 0;
    double negativeDistance = 0;
    double dipoleLength = 0;

private:
    void updateTexts();

    QGraphicsSimpleTextItem* positiveText = nullptr;
    QGraphicsSimpleTextItem* negativeText = nullptr;
    QGraphicsSimpleTextItem* dipoleText = nullptr;
    QGraphicsSimpleTextItem* gainText = nullptr;
    QGraphicsSimpleTextItem* lpfText = nullptr;
};
