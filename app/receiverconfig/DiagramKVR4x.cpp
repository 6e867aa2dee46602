/*
 * Builds a 550×350 KVR-4 panel from the compact layout: panelRect first, then elements, fittings
 * and labels.
 */
#include "receiverconfig/DiagramKVR4x.h"

DiagramKVR4x::DiagramKVR4x(ReceiverTypes type, DiagramReceiverPanel* parent) : DiagramReceiverPanel(type, parent) {
    panelRect = QRectF(0, 0, 550, 350);
    initPanel();
    initPorts();
    initLabels();
}

void DiagramKVR4x::initPanel() {
    // The last argument is false only on the KVR-4N.
    addCompactElements(true, 67, receiverType != RECEIVER_KVR4N);
}

void DiagramKVR4x::initPorts() {
    addCompactFittings();
}

void DiagramKVR4x::initLabels() {
    addCompactLabels(85);
}
