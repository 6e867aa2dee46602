#pragma once

#include "receiverconfig/DiagramReceiverPanel.h"

// The front panel of the ZT40: five electric connectors in a row, three magnetic connectors on
// a diagonal and a large screen.
class DiagramZT40 : public DiagramReceiverPanel {
public:
    explicit DiagramZT40(QGraphicsItem* parent);

    void initPanel() override;
    void initPorts();
    void initLabels();
};
