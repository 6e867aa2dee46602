#pragma once

#include "maps/Edge.h"

class VtMapItem;

// A reference arrow of the processing set-up map, with the two stations it last joined.
class RefEdge : public Edge {
    Q_OBJECT
public:
    RefEdge(const QString& name, QGraphicsItem* parent = nullptr);

    VtMapItem* toItem = nullptr;
    VtMapItem* fromItem = nullptr;
};
