#pragma once

#include "receiverconfig/DiagramItem.h"

class ConfigTreeModel;

// The GNSS block of a receiver panel ("GNSS"): a light-gray disc of 40 units.
class DiagramGNSS : public DiagramItem {
public:
    DiagramGNSS(int x, int y, QGraphicsItem* parent, bool enabled);
    ~DiagramGNSS() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Keeps the scene's configuration; the drawing does not depend on it.
    void init() override;

    ConfigTreeModel* model = nullptr;
};
