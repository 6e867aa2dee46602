#pragma once

#include "vtlib/results/PNTPairRecord.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "PNTResultMatrix is stored byte for byte and needs a little-endian host"
#endif

// Parallel-noise-test results of one frequency: the record of channel pair (i, j), i and
// j the components Ex Ey Hx Hy Hz Rx Ry, at pairs[7 * i + j]. Stored as is (6280 bytes).
#pragma pack(push, 1)
struct PNTResultMatrix {
    static constexpr unsigned CHANNELS = 7;

    double frequency = 0; // Hz
    PNTPairRecord pairs[CHANNELS * CHANNELS];

    PNTPairRecord& at(unsigned i, unsigned j) { return pairs[CHANNELS * i + j]; }
    const PNTPairRecord& at(unsigned i, unsigned j) const { return pairs[CHANNELS * i + j]; }
};
#pragma pack(pop)

static_assert(sizeof(PNTResultMatrix) == 6280, "a PNT result matrix is 6280 bytes");
