/*
 * Converts between the engine's complex 7×7 cross-power average and the packed file record. The
 * matrix is copied row by row as (real, imaginary) double pairs and the statistics field by field,
 * so a round trip returns the same values. The reserved bytes keep their zero default.
 */
#include "vtlib/results/MTResultContent.h"

MTResultContent::MTResultContent(const CrossPowerAvgOut& average)
    : frequency(average.frequency), rotationAngle(average.rotationAngle), numUsed(average.numUsed),
      numTotal(average.numTotal), numEstimates(average.numEstimates),
      windowsAveraged(average.windowsAveraged) {
    for (unsigned r = 0; r < CHANNELS; ++r)
        for (unsigned c = 0; c < CHANNELS; ++c) {
            // Element (2, 5) is stored at index 19.
            matrix[CHANNELS * r + c][0] = average.matrix(r, c).real();
            matrix[CHANNELS * r + c][1] = average.matrix(r, c).imag();
        }
}

CrossPowerAvgOut MTResultContent::toCpAvgOut() const {
    CrossPowerAvgOut average;
    for (unsigned r = 0; r < CHANNELS; ++r)
        for (unsigned c = 0; c < CHANNELS; ++c)
            average.matrix(r, c) = {matrix[CHANNELS * r + c][0], matrix[CHANNELS * r + c][1]};
    average.frequency = frequency;
    average.rotationAngle = rotationAngle;
    average.numUsed = numUsed;
    average.numTotal = numTotal;
    average.numEstimates = numEstimates;
    average.windowsAveraged = windowsAveraged;
    return average;
}
