#pragma once

#include "vtlib/engine/MTOutParams.h"

#include <QString>

#include <map>
#include <vector>

// The rotation that exported resistivities, phases and impedances were computed at, as a text for
// files whose layout has no rotation per frequency: a reader of a file rotated by 90 degrees
// would otherwise take XY for YX.
class ResultRotation {
public:
    ResultRotation() = delete;

    // The angles in degrees: "30", or "23.4567 to 35.6789" when they differ from frequency to
    // frequency (strike rotation); empty without angles.
    static QString degrees(const std::vector<double>& radians);
    // Of the frequencies that have resistivities.
    static QString degrees(const std::map<double, MTOutParams>& results);
};
