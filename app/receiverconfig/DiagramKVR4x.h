#pragma once

#include "receiverconfig/DiagramReceiverPanel.h"

// The front panel of the KVR-4 family: two electric and three magnetic connectors. The network
// port and the GNSS block are selectable except on the KVR-4N, which has neither.
class DiagramKVR4x : public DiagramReceiverPanel {
public:
    DiagramKVR4x(ReceiverTypes type, DiagramReceiverPanel* parent);

    void initPanel() override;
    void initPorts();
    void initLabels();
};
