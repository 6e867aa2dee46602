/*
 * Builds a 550×350 KVR-1 panel from the base class's compact layout: panelRect first, then
 * elements, fittings and labels.
 */
#include "receiverconfig/DiagramKVR1x.h"

DiagramKVR1x::DiagramKVR1x(ReceiverTypes type, DiagramReceiverPanel* parent) : DiagramReceiverPanel(type, parent) {
    panelRect = QRectF(0, 0, 550, 350);
    initPanel();
    initPorts();
    initLabels();
}

void DiagramKVR1x::initPanel() {
    addCompactElements(false, 75, true);
}

void DiagramKVR1x::initPorts() {
    addCompactFittings();
}

void DiagramKVR1x::initLabels() {
    addCompactLabels(100);
}
