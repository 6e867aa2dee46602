/*
 * Builds the 700×370 KVR-6 panel by hand: eight channel connectors, a selectable network port and
 * GNSS block, cardinal directions, two discs and the labels.
 */
#include "receiverconfig/DiagramKVR6X.h"

#include "receiverconfig/DiagramGNSS.h"
#include "receiverconfig/DiagramNetPort.h"

DiagramKVR6X::DiagramKVR6X(ReceiverTypes type, QGraphicsItem* parent) : DiagramReceiverPanel(type, parent) {
    panelRect = QRectF(0, 0, 700, 370);
    initPanel();
    initPorts();
    initLabels();
}

void DiagramKVR6X::initPanel() {
    // 700 × 0.25 - 35 gives x0 = 140, so E1 sits at 140 and E2 at 200.
    const int x0 = static_cast<int>(panelRect.width() * 0.25 - 35);
    addChannel("E1", x0, 10, TagAbove, false);
    addChannel("E2", x0 + 60, 10, TagAbove, false);
    // 700 × 0.5 - 70 gives xH = 280; H1–H3 and H4–H6 form two columns with rows 60 apart.
    const int xH = static_cast<int>(panelRect.width() * 0.5 - 70);
    addChannel("H1", 60, 10, TagAbove, false);
    addChannel("H2", 60, 70, TagAbove, false);
    addChannel("H3", 60, 130, TagAbove, false);
    addChannel("H4", xH, 10, TagAbove, false);
    addChannel("H5", xH, 70, TagAbove, false);
    addChannel("H6", xH, 130, TagAbove, false);
    itemList.append(new DiagramNetPort(125, 125, this, true));
    itemList.append(new DiagramGNSS(245, 85, this, true));
    // With x0 = 140 the directions sit at x 302.
    addCardinalDirections(x0 + 162, 83, false);
}

void DiagramKVR6X::initPorts() {
    addDisc(QRectF(400, 285, 25, 25), Qt::yellow);
    addDisc(QRectF(495, 280, 35, 35), QColor(128, 128, 128));
}

void DiagramKVR6X::initLabels() {
    placeLabels(QPointF(215, 130), 28, QPointF(315, 160));
    addSubtitle(QStringLiteral("Broadband Receiver"), 12, QPointF(315, 195));
}
