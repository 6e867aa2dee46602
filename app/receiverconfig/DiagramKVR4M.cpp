/*
 * The KVR-4x panel built with receiver type RECEIVER_KVR4M.
 */
#include "receiverconfig/DiagramKVR4M.h"

DiagramKVR4M::DiagramKVR4M(DiagramReceiverPanel* parent) : DiagramKVR4x(RECEIVER_KVR4M, parent) {}
