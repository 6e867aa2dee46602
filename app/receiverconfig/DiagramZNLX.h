#pragma once

#include "receiverconfig/DiagramReceiverPanel.h"

// The front panel of the ZNL-6 family: five electric and three magnetic connectors.
class DiagramZNLX : public DiagramReceiverPanel {
public:
    DiagramZNLX(ReceiverTypes type, QGraphicsItem* parent);

    void initPanel() override;
    void initPorts();
    void initLabels();
};
