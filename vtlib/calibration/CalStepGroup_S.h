#pragma once

#include "vtlib/calibration/CalFreqStep_S.h"

#include <string>
#include <vector>

// Steps of the receiver internal calibration run with the boards in one configuration,
// given as board fingerprint texts (byte 0 carries the selectable low-pass setting).
struct CalStepGroup_S {
    std::string electricFingerprint;
    std::string magneticFingerprint;
    std::vector<CalFreqStep_S> steps;
};
