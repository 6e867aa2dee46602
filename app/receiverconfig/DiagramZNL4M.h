#pragma once

#include "receiverconfig/DiagramZNL4x.h"

// The ZNL-4M front panel.
class DiagramZNL4M : public DiagramZNL4x {
public:
    explicit DiagramZNL4M(QGraphicsItem* parent);
};
