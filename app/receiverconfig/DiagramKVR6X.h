#pragma once

#include "receiverconfig/DiagramReceiverPanel.h"

// The front panel of the KVR-6 family: two electric and six magnetic connectors.
class DiagramKVR6X : public DiagramReceiverPanel {
public:
    DiagramKVR6X(ReceiverTypes type, QGraphicsItem* parent);

    void initPanel() override;
    void initPorts();
    void initLabels();
};
