#pragma once

#include "sites/MaskRecord.h"

// A magnitude/phase record: maximum, minimum, end and start at body offsets 0, 8, 16, 24.
struct MagPhaseMask {
    MaskRecord record;
};
