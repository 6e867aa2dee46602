#pragma once

#include "sites/MaskRecord.h"

// One excluded time range: end and start (seconds since 1970) at body offsets 0 and 8.
struct TimeMask {
    MaskRecord record;
};
