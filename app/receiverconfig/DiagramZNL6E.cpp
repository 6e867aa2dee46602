/*
 * Gives the ZNL-6 layout the type RECEIVER_ZNL6E; DiagramZNLX does all the drawing.
 */
#include "receiverconfig/DiagramZNL6E.h"

DiagramZNL6E::DiagramZNL6E(QGraphicsItem* parent) : DiagramZNLX(RECEIVER_ZNL6E, parent) {}
