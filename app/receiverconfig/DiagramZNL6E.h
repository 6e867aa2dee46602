#pragma once

#include "receiverconfig/DiagramZNLX.h"

// The ZNL-6E front panel.
class DiagramZNL6E : public DiagramZNLX {
public:
    explicit DiagramZNL6E(QGraphicsItem* parent);
};
