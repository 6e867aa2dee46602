/*
 * The KVR-6X panel built with receiver type RECEIVER_KVR6E.
 */
#include "receiverconfig/DiagramKVR6E.h"

DiagramKVR6E::DiagramKVR6E(QGraphicsItem* parent) : DiagramKVR6X(RECEIVER_KVR6E, parent) {}
