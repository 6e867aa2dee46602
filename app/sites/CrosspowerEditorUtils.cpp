/*
 * Tests whether a phase, a magnitude or a time lies inside an editor mask range, and widens a
 * phase range to take in a new angle. The phase and magnitude tests scale each limit slightly
 * outward. calculatePolarAngle relies on angleIsInRange to leave alone a range that already holds
 * the angle.
 */
#include "sites/CrosspowerEditorUtils.h"

#include "vtlib/base/VtUtils.h"

#include <cmath>

// Limits are widened outward by 0.01 % so that a point drawn on a sector's edge stays inside.
bool CrosspowerEditorUtils::angleIsInRange(double angle, const MPMaskRange& range) {
    if (isEqual(range.phaseStart, range.phaseEnd, 0.0))
        return false;
    // Each limit is scaled away from the inside of the range. For example, a start of -1.0 becomes
    // -1.0001 and an end of 1.0 becomes 1.0001.
    const double start = range.phaseStart * (range.phaseStart > 0 ? 0.9999 : 1.0001);
    const double end = range.phaseEnd * (range.phaseEnd > 0 ? 1.0001 : 0.9999);
    // A start above the end means the sector crosses +-pi. For example, with start 3.0 and end
    // -3.0, the angle 3.1 passes as >= 2.9997 and the angle 0 fails.
    if (range.phaseStart > end)
        return angle <= end || angle >= start;
    return start <= angle && angle <= end;
}

bool CrosspowerEditorUtils::radiusIsInRange(double value, const MPMaskRange& range) {
    if (value < 0 || isEqual(range.magMin, range.magMax, 0.0))
        return false;
    // With a negative max, only the lower limit applies. With a negative min, only the upper limit
    // applies.
    if (range.magMax < 0)
        return value >= range.magMin * 0.9999;
    if (range.magMin < 0)
        return value <= range.magMax * 1.0001;
    return range.magMin * 0.9999 <= value && value <= range.magMax * 1.0001;
}

bool CrosspowerEditorUtils::timeIsExcluded(quint64 t, const TimeMaskRange& range) {
    return range.startTime <= t && t <= range.endTime;
}

void CrosspowerEditorUtils::calculatePolarAngle(MPMaskRange& range, double angle, PhaseUnit unit) {
    if (!isEqual(range.phaseStart, range.phaseEnd, 0.0) && angleIsInRange(angle, range))
        return;
    const double half = unit != Degrees ? M_PI : 180.0;
    const double full = 2 * half;
    double dStart = std::abs(range.phaseStart - angle);
    double dEnd = std::abs(range.phaseEnd - angle);
    // The distances are taken the short way round. With degrees, start 170 and angle -170 give
    // 340, which becomes 20.
    if (dStart > half)
        dStart = full - dStart;
    if (dEnd > half)
        dEnd = full - dEnd;
    // At equal distances, the end to move is chosen from the signs of the end and the angle and
    // from how far apart they are.
    if (isEqual(dStart, dEnd, 0.0)) {
        if (range.phaseEnd * angle >= 0) {
            if (angle < range.phaseEnd)
                range.phaseStart = angle;
            else
                range.phaseEnd = angle;
        } else if (std::abs(range.phaseEnd - angle) < half) {
            range.phaseStart = angle;
        } else {
            range.phaseEnd = angle;
        }
    } else if (dStart > dEnd) {
        range.phaseEnd = angle;
    } else {
        range.phaseStart = angle;
    }
}
