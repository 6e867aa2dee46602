#pragma once

#include <cstdint>

// Time reference of TDEM gate times.
enum TDWindowTimeRef : int32_t {
    FromRampStart = 0, // gates count from the start of the switch-off ramp
    FromRampEnd = 1,   // gates from the first gate on move later by the ramp
};
