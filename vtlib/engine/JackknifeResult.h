#pragma once

#include "vtlib/engine/MatrixMT.h"
#include "vtlib/engine/RobustAlgorithm.h"

#include <cstdint>
#include <vector>

// Outcome of one jackknife. After a pyramidal run over more than 624 matrices, mask and
// numExcluded describe the chunk averages of the last stage, not the matrices given;
// numAveraged always counts the matrices given.
struct JackknifeResult {
    std::vector<bool> mask; // one per input matrix: true = kept
    RobustAlgorithm algorithm = ROBUST_MULTIPLE_COHERENCE;
    uint64_t numExcluded = 0; // masked out on input plus rejected
    // Matrices given that the final average rests on: those kept inside the chunks that were
    // kept. What an error of the average is formed from.
    uint64_t numAveraged = 0;
    double initialQuality = 0.0;
    double finalQuality = 0.0;
    MatrixMT initialAverage = MatrixMT::Zero();
    MatrixMT finalAverage = MatrixMT::Zero();
};
