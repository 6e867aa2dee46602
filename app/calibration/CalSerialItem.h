#pragma once

#include "calibration/CalBaseItem.h"

// One serial number within a calibration type: column 0 the serial, column 1 the absolute
// path of the group's default file (empty while there is none).
class CalSerialItem : public CalBaseItem {
public:
    explicit CalSerialItem(CalBaseItem* parent) : CalBaseItem(SerialLevel, parent) {}
};
