#pragma once

#include "common/MPMaskRange.h"
#include "common/TimeMaskRange.h"
#include "plots/PhaseUnit.h"

#include <QtGlobal>

// Range tests of the cross-power editor's masks.
class CrosspowerEditorUtils {
public:
    // Phase test in radians; a start above the end wraps through +-pi. Equal limits pass nothing.
    static bool angleIsInRange(double angle, const MPMaskRange& range);
    // Magnitude test; a negative limit is open, a negative value never passes, equal limits
    // pass nothing.
    static bool radiusIsInRange(double value, const MPMaskRange& range);
    // Both ends inclusive.
    static bool timeIsExcluded(quint64 t, const TimeMaskRange& range);
    // Grows the phase range to take in the angle, moving whichever end lies nearer (the short
    // way round the circle); `unit` is the unit of the range and the angle.
    static void calculatePolarAngle(MPMaskRange& range, double angle, PhaseUnit unit);
};
