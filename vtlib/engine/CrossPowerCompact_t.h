#pragma once

#include "vtlib/engine/MatrixMT.h"

#include <cstdint>

#pragma pack(push, 1)
// Real form of a Hermitian MatrixMT as the cross-power file stores it (396 bytes):
// values[i][j] = Re S(i,j) on and above the diagonal, values[i][j] = Im S(j,i) below it.
struct CrossPowerCompact_t {
    double values[7][7] = {};
    int32_t numChannels = 7;

    CrossPowerCompact_t() = default;
    explicit CrossPowerCompact_t(const MatrixMT& S);
};
#pragma pack(pop)

static_assert(sizeof(CrossPowerCompact_t) == 396, "compact cross-power is part of the file format");
