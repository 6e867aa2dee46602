/*
 * Lays out the 720 by 380 ZT40 panel, setting the rectangle before initPanel derives the electric
 * row from its width. The electric connectors are mirrored, the magnetic tags sit below, the
 * direction labels are reversed, and a large screen replaces the subtitle.
 */
#include "receiverconfig/DiagramZT40.h"

#include "receiverconfig/DiagramGNSS.h"
#include "receiverconfig/DiagramLargeScreen.h"
#include "receiverconfig/DiagramNetPort.h"

DiagramZT40::DiagramZT40(QGraphicsItem* parent) : DiagramReceiverPanel(RECEIVER_ZT40, parent) {
    panelRect = QRectF(0, 0, 720, 380);
    initPanel();
    initPorts();
    initLabels();
}

void DiagramZT40::initPanel() {
    // x0 = 720 × 0.125 − 40 = 50, so E1 to E5 sit at x 50, 107, 164, 221 and 278, and the
    // direction labels start at x 119.
    const int x0 = static_cast<int>(panelRect.width() * 0.125 - 40);
    for (int k = 0; k < 5; ++k)
        addChannel(QStringLiteral("E%1").arg(k + 1), x0 + 57 * k, 11, TagAbove, true);
    addChannel("H1", 210, 130, TagBelow, false);
    addChannel("H2", 255, 90, TagBelow, false);
    addChannel("H3", 300, 50, TagBelow, false);
    itemList.append(new DiagramNetPort(210, 65, this, true));
    itemList.append(new DiagramGNSS(50, 150, this, true));
    addCardinalDirections(x0 + 69, 84, true);
}

void DiagramZT40::initPorts() {
    addDisc(QRectF(680, 40, 25, 25), Qt::yellow);
    addDisc(QRectF(650, 280, 35, 35), QColor(128, 128, 128));
    new DiagramLargeScreen(80, 68, this);
}

void DiagramZT40::initLabels() {
    placeLabels(QPointF(63, 180), 35, QPointF(98, 128));
}
