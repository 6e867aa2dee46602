/*
 * Draws the network port as an 80-unit gray round element labelled with the network mode. init
 * reads the mode from the receiver scene's model and paint turns it into text with modeText, so
 * the label reflects the last init.
 */
#include "receiverconfig/DiagramNetPort.h"

#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/DiagramReceiverScene.h"

DiagramNetPort::DiagramNetPort(int x, int y, QGraphicsItem* parent, bool enabled) : DiagramItem(parent) {
    setPos(x, y);
    id = QStringLiteral("NET");
    selectable = enabled;
}

DiagramNetPort::~DiagramNetPort() {
    qDeleteAll(childItems());
}

QRectF DiagramNetPort::boundingRect() const {
    return QRectF(pos().x(), pos().y(), 80, 80);
}

void DiagramNetPort::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // Alpha 80 tints; true makes the label white until hovered or selected.
    paintRoundElement(painter, 50, QColor(128, 128, 128), 80, modeText(networkMode), true);
}

void DiagramNetPort::init() {
    // Reset first, so that without a model the port reads Off.
    networkMode = 0;
    auto* receiverScene = dynamic_cast<DiagramReceiverScene*>(scene());
    if (!receiverScene || !receiverScene->getModel())
        return;
    ConfigTreeModel* model = receiverScene->getModel();
    networkMode = configValueToInt(model->data(model->getNetworkIndex(ConfigNetItem::Mode)));
}

QString DiagramNetPort::modeText(int mode) {
    switch (mode) {
    case 0:
        return QStringLiteral("Off");
    case 1:
        return QStringLiteral("Auto (DHCP)");
    case 2:
        return QStringLiteral("Static");
    case 3:
        return QStringLiteral("Live Tool");
    case 4:
        return QStringLiteral("Data Share");
    default:
        return QString();
    }
}
