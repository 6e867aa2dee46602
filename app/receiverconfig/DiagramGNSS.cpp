/*
 * Draws the GNSS block through DiagramItem's round-element painter and keeps the scene's
 * configuration model when initialised; the destructor deletes its child items itself.
 */
#include "receiverconfig/DiagramGNSS.h"

#include "receiverconfig/DiagramReceiverScene.h"

DiagramGNSS::DiagramGNSS(int x, int y, QGraphicsItem* parent, bool enabled) : DiagramItem(parent) {
    setPos(x, y);
    id = QStringLiteral("GNSS");
    selectable = enabled;
}

DiagramGNSS::~DiagramGNSS() {
    qDeleteAll(childItems());
}

QRectF DiagramGNSS::boundingRect() const {
    return QRectF(pos().x(), pos().y(), 40, 40);
}

void DiagramGNSS::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // Alpha 40 gives fainter tints than the network port's 80; false keeps the label black.
    paintRoundElement(painter, 40, QColor(192, 192, 192), 40, QStringLiteral("GNSS"), false);
}

void DiagramGNSS::init() {
    auto* receiverScene = dynamic_cast<DiagramReceiverScene*>(scene());
    model = receiverScene ? receiverScene->getModel() : nullptr;
}
