#pragma once

#include "vtlib/dsp/ProcessType.h"
#include "vtlib/engine/RobustMetadata.h"

#include <cstdint>
#include <vector>

// Settings of one MT run, copied into the engine at construction.
struct MTProcessingParams {
    // Local channels standing in for a missing remote reference: 0 Ex/Ey, 1 Hx/Hy.
    int16_t referenceType = 1;
    // Power-line frequency (50 or 60 Hz) of the comb filter; 1 or less means none.
    float combFilter = 0.0f;
    double declination = 0.0; // radians, added to every channel azimuth
    ProcessType processType = PROCESS_ORTHOGONAL;
    RobustMetadata robust;                       // applied to each batch during the run
    std::vector<RobustMetadata> robustTemplates; // applied to the finished run
};
