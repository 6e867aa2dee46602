#pragma once

#include "vtlib/engine/CrossPowerCompact_t.h"

#include <cstdint>

#pragma pack(push, 1)
// One time block's averaged cross-power at one frequency: the 426-byte little-endian
// record of the cross-power file.
struct CrossPowerOut_t {
    uint16_t level = 0;     // decimation level that produced the block
    double frequency = 0.0; // Hz
    double time = 0.0;      // seconds from the run's start
    double weight = 1.0;
    CrossPowerCompact_t crossPower;
    uint8_t enabled = 1;
    uint16_t numEstimates = 0; // matrices kept by the block's robust average, capped at 65535
    uint8_t padding = 0;
};
#pragma pack(pop)

static_assert(sizeof(CrossPowerOut_t) == 426, "cross-power record is part of the file format");
