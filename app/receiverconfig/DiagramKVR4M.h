#pragma once

#include "receiverconfig/DiagramKVR4x.h"

// The KVR-4M front panel.
class DiagramKVR4M : public DiagramKVR4x {
public:
    explicit DiagramKVR4M(DiagramReceiverPanel* parent);
};
