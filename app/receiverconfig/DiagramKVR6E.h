#pragma once

#include "receiverconfig/DiagramKVR6X.h"

// The KVR-6E front panel.
class DiagramKVR6E : public DiagramKVR6X {
public:
    explicit DiagramKVR6E(QGraphicsItem* parent);
};
