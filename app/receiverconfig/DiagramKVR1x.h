#pragma once

#include "receiverconfig/DiagramReceiverPanel.h"

// The front panel of the KVR-1 family: two electric connectors, no magnetic one.
class DiagramKVR1x : public DiagramReceiverPanel {
public:
    DiagramKVR1x(ReceiverTypes type, DiagramReceiverPanel* parent);

    void initPanel() override;
    void initPorts();
    void initLabels();
};
