/*
 * The KVR-1x panel built with receiver type RECEIVER_KVR1M.
 */
#include "receiverconfig/DiagramKVR1M.h"

DiagramKVR1M::DiagramKVR1M(DiagramReceiverPanel* parent) : DiagramKVR1x(RECEIVER_KVR1M, parent) {}
