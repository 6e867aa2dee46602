/*
 * Gives the ZNL-4 layout the type RECEIVER_ZNL4M; DiagramZNL4x does all the drawing.
 */
#include "receiverconfig/DiagramZNL4M.h"

DiagramZNL4M::DiagramZNL4M(QGraphicsItem* parent) : DiagramZNL4x(RECEIVER_ZNL4M, parent) {}
