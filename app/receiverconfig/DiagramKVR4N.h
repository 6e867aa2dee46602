#pragma once

#include "receiverconfig/DiagramKVR4x.h"

// The KVR-4N front panel.
class DiagramKVR4N : public DiagramKVR4x {
public:
    explicit DiagramKVR4N(DiagramReceiverPanel* parent);
};
