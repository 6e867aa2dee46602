/*
 * Builds the ZNL-4 panel from the shared 550 by 350 compact layout: all five connectors, a
 * selectable port at y 67, the compact fittings and the title at y 85.
 */
#include "receiverconfig/DiagramZNL4x.h"

DiagramZNL4x::DiagramZNL4x(ReceiverTypes type, QGraphicsItem* parent) : DiagramReceiverPanel(type, parent) {
    panelRect = QRectF(0, 0, 550, 350);
    initPanel();
    initPorts();
    initLabels();
}

void DiagramZNL4x::initPanel() {
    addCompactElements(true, 67, true);
}

void DiagramZNL4x::initPorts() {
    addCompactFittings();
}

void DiagramZNL4x::initLabels() {
    addCompactLabels(85);
}
