/*
 * Stores the layer's z order and creates a network manager owned by the layer as its Qt parent.
 */
#include "maps/VtMapLayer.h"

#include <QGraphicsScene>
#include <QNetworkAccessManager>

VtMapLayer::VtMapLayer(double zOrder, QObject* parent)
    : QObject(parent), m_zOrder(zOrder), m_networkManager(new QNetworkAccessManager(this)) {}

VtMapLayer::~VtMapLayer() = default;
