/*
 * Builds a reference arrow by passing its name and parent to Edge.
 */
#include "maps/RefEdge.h"

RefEdge::RefEdge(const QString& name, QGraphicsItem* parent) : Edge(name, parent) {}
