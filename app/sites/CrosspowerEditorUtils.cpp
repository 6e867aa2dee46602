#include "sites/CrosspowerEditorUtils.h"

#include "vtlib/base/VtUtils.h"

// Limits are widened outward by 0.01 % so that a point drawn on a sector's edge stays inside.
bool CrosspowerEditorUtils::angleIsInRange(double angle, const MPMaskRange& range) {
    if (isEqual(range.phaseStart, range.phaseEnd, 0.0))
        return false;
    const double start = range.phaseStart * (range.phaseStart > 0 ? 0.9999 : 1.0001);
    const double end = range.phaseEnd * (range.phaseEnd > 0 ? 1.0001 : 0.9999);
    if (range.phaseStart > end)
        return angle <= end || angle >= start;
    return start <= angle && angle <= end;
}

bool CrosspowerEditorUtils::radiusIsInRange(double value, const MPMaskRange& range) {
    if (value < 0 || isEqual(range.magMin, range.magMax, 0.0))
        return false;
    if (range.magMax < 0)
        return value >= range.magMin * 0.9999;
    if (range.magMin < 0)
        return value <= range.magMax * 1.0001;
    return range.magMin * 0.9999 <= value && value <= range.magMax * 1.0001;
}

bool CrosspowerEditorUtils::timeIsExcluded(quint64 t, const TimeMaskRange& range) {
    return range.startTime <= t && t <= range.endTime;
}
