#pragma once

#include "receiverconfig/DiagramKVR1x.h"

// The KVR-1M front panel.
class DiagramKVR1M : public DiagramKVR1x {
public:
    explicit DiagramKVR1M(DiagramReceiverPanel* parent);
};
