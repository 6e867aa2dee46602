#pragma once

#include <cstdint>

#pragma pack(push, 1)
// One stored calibration point: frequency (Hz) and complex response, single precision.
struct CalResponseRecord_R {
    float freq;
    float real;
    float imag;
    uint8_t reserved[20]; // carried unchanged
};
#pragma pack(pop)

static_assert(sizeof(CalResponseRecord_R) == 32, "calibration point is 32 bytes on disk");
