#pragma once

#include "vtlib/engine/RobustAlgorithm.h"

#include <string>

// One named robust-rejection setting. The field names double as the keys of the
// project's template file; the engine reads only the first three fields.
struct RobustMetadata {
    RobustAlgorithm algorithm = ROBUST_MULTIPLE_COHERENCE;
    double threshold = 0.0;         // quality the jackknife aims for
    double maxRejectionRatio = 0.0; // largest share of segments it may reject
    std::string name;
    bool isDefault = false;
};
