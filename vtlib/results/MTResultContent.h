#pragma once

#include "vtlib/engine/CrossPowerAvgOut.h"

#include <cstdint>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "MTResultContent is stored byte for byte and needs a little-endian host"
#endif

// One frequency of a current (version 5 or 6) MT result file: the averaged cross-power matrix
// row by row as (real, imaginary) pairs, then its statistics; 1020 bytes, packed.
#pragma pack(push, 1)
struct MTResultContent {
    static constexpr unsigned CHANNELS = 7;

    double matrix[CHANNELS * CHANNELS][2] = {}; // element (r, c) at 7 r + c
    double frequency = 0;                       // Hz
    double rotationAngle = 0;                   // radians
    uint32_t numUsed = 0;
    uint32_t numTotal = 0;
    uint64_t numEstimates = 0;
    uint64_t windowsAveraged = 0; // from version 6; zero in older files
    uint8_t reserved[196] = {};

    MTResultContent() = default;
    explicit MTResultContent(const CrossPowerAvgOut& average);
    CrossPowerAvgOut toCpAvgOut() const;
};
#pragma pack(pop)

static_assert(sizeof(MTResultContent) == 1020, "an MT result record is 1020 bytes");
