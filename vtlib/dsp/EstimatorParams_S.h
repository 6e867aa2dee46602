#pragma once

#include <cstdint>

// What the application needs to know of the estimator behind one frequency
// (e.g. to turn spectral densities back into amplitudes).
struct EstimatorParams_S {
    uint32_t windowLength = 0;
    double sampleRate = 0;         // Hz
    double windowSumOfSquares = 0; // of the Hann window
    double overlapInflation = 1;   // variance inflation of averages over overlapping windows
};
