#pragma once

#include "receiverconfig/DiagramReceiverChannel.h"

#include "vtlib/base/SensorType.h"

#include <QColor>

class QGraphicsSimpleTextItem;

// A magnetic connector: a disc in the sensor's colour with the sensor's name, gain, low-pass
// filter and serial number.
class DiagramMagneticChannel : public DiagramReceiverChannel {
public:
    DiagramMagneticChannel(const QString& tag, double x, double y, QGraphicsItem* parent);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void init() override;
    void buildMenu(QMenu& menu) override;

    // Name, colour and gain group of the sensor. Writes nothing: the stored gain row already
    // belongs to the stored sensor (a sensor chosen by the user re-maps it in setChannelData).
    void setSensorType(SensorType type);

    SensorType sensorType = SENSOR_UNKNOWN;
    QString sensorName;
    QColor sensorColour;
    int sensorSerial = 0;

private:
    void updateTexts();

    QGraphicsSimpleTextItem* nameText = nullptr;
    QGraphicsSimpleTextItem* gainText = nullptr;
    QGraphicsSimpleTextItem* lpfText = nullptr;
    QGraphicsSimpleTextItem* serialText = nullptr;
};
