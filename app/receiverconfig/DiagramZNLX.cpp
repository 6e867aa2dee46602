/*
 * Lays out the 700 by 370 ZNL-6 panel. The constructor sets the rectangle first, because initPanel
 * derives the start of the electric row from its width. It then adds the elements, the two discs
 * and the labels; unlike the compact layouts, it adds no screen.
 */
#include "receiverconfig/DiagramZNLX.h"

#include "receiverconfig/DiagramGNSS.h"
#include "receiverconfig/DiagramNetPort.h"

DiagramZNLX::DiagramZNLX(ReceiverTypes type, QGraphicsItem* parent) : DiagramReceiverPanel(type, parent) {
    panelRect = QRectF(0, 0, 700, 370);
    initPanel();
    initPorts();
    initLabels();
}

void DiagramZNLX::initPanel() {
    // x0 = 700 × 0.125 − 40 = 47, so E1 to E5 sit at x 47, 107, 167, 227 and 287, and the
    // direction labels start at x 115.
    const int x0 = static_cast<int>(panelRect.width() * 0.125 - 40);
    for (int k = 0; k < 5; ++k)
        addChannel(QStringLiteral("E%1").arg(k + 1), x0 + 60 * k, 10, TagAbove, false);
    addChannel("H1", 100, 120, TagAbove, false);
    addChannel("H2", 160, 120, TagAbove, false);
    addChannel("H3", 220, 120, TagAbove, false);
    itemList.append(new DiagramNetPort(55, 75, this, true));
    itemList.append(new DiagramGNSS(295, 85, this, true));
    addCardinalDirections(x0 + 68, 83, false);
}

void DiagramZNLX::initPorts() {
    addDisc(QRectF(600, 290, 25, 25), Qt::yellow);
    addDisc(QRectF(132, 280, 35, 35), QColor(128, 128, 128));
}

void DiagramZNLX::initLabels() {
    placeLabels(QPointF(215, 120), 28, QPointF(320, 160));
    addSubtitle(QStringLiteral("Broadband Receiver"), 12, QPointF(320, 190));
}
