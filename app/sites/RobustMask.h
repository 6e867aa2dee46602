#pragma once

#include "sites/MaskRecord.h"

// Up to 50 robust flags: count at body offset 0, flags at 1, settings at 51 (version 2).
struct RobustMask {
    MaskRecord record;
};
