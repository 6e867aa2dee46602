#pragma once

#include <QColor>

// Status colours of map items, for views that colour items by status.
class MapItem {
public:
    static const QColor COLOR_UNDEFINED;
    static const QColor COLOR_APPROVED;
    static const QColor COLOR_REJECTED;
};
