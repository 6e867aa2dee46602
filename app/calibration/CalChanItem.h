#pragma once

#include "calibration/CalBaseItem.h"

// One channel tag of a receiver calibration file; column 0 holds the tag.
class CalChanItem : public CalBaseItem {
public:
    explicit CalChanItem(CalBaseItem* parent) : CalBaseItem(ChanLevel, parent) {}
};
