/*
 * The KVR-4x panel built with receiver type RECEIVER_KVR4N.
 */
#include "receiverconfig/DiagramKVR4N.h"

DiagramKVR4N::DiagramKVR4N(DiagramReceiverPanel* parent) : DiagramKVR4x(RECEIVER_KVR4N, parent) {}
