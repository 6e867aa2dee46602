#pragma once

#include <cstdint>

// Quality measure of the jackknife; stored as one byte in templates and results.
enum RobustAlgorithm : uint8_t {
    ROBUST_MULTIPLE_COHERENCE = 0,
    ROBUST_RESISTIVITY_VARIANCE = 1, // also used for any unknown value
    ROBUST_PARTIAL_COHERENCE = 2,
    ROBUST_ORDINARY_COHERENCE = 3,
};
