/*
 * Defines the shared status colours once, each parsed from a hex colour string.
 */
#include "maps/MapItem.h"

const QColor MapItem::COLOR_UNDEFINED(QStringLiteral("#FFE600"));
const QColor MapItem::COLOR_APPROVED(QStringLiteral("#9ACD32"));
const QColor MapItem::COLOR_REJECTED(QStringLiteral("#FF3D0D"));
