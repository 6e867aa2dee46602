#pragma once

#include "vtlib/engine/MatrixMT.h"

#include <cstdint>

// The final averaged cross-power of one frequency.
struct CrossPowerAvgOut {
    MatrixMT matrix = MatrixMT::Zero();
    double frequency = 0.0;    // Hz
    uint32_t numUsed = 0;      // records in the average
    uint32_t numTotal = 0;     // records offered
    uint64_t numEstimates = 0; // summed over the records the mask selects
    // The windows of the records in the average where numEstimates counts fewer (a robust
    // filter's trimming, MTEditing::countRobustTrimming); 0 where numEstimates counts them all.
    uint64_t windowsAveraged = 0;
    double rotationAngle = 0.0; // radians, as chosen by ComputeImpedance for this average

    // Matrices within 0.1 % (Frobenius, relative to this one) and equal frequencies.
    bool operator==(const CrossPowerAvgOut& other) const;
};
