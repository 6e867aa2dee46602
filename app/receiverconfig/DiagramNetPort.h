#pragma once

#include "receiverconfig/DiagramItem.h"

// The network port of a receiver panel ("NET"): a dark-gray disc of 80 units showing the
// configuration's network mode.
class DiagramNetPort : public DiagramItem {
public:
    DiagramNetPort(int x, int y, QGraphicsItem* parent, bool enabled);
    ~DiagramNetPort() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Reads the network mode of the scene's configuration; outside a receiver scene it stays 0.
    void init() override;

    // "Off", "Auto (DHCP)", "Static", "Live Tool", "Data Share"; empty for any other mode.
    static QString modeText(int mode);

    int networkMode = 0;
};
