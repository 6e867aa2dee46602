#pragma once

#include "receiverconfig/DiagramReceiverPanel.h"

// The front panel of the ZNL-4 family: two electric and three magnetic connectors.
class DiagramZNL4x : public DiagramReceiverPanel {
public:
    DiagramZNL4x(ReceiverTypes type, QGraphicsItem* parent);

    void initPanel() override;
    void initPorts();
    void initLabels();
};
