#include "plots/ResultRotation.h"

#include "vtlib/base/VtUtils.h"

#include <algorithm>
#include <cmath>

namespace {
// Below the two decimals an EDI spectra line keeps: angles read back from one still agree.
constexpr double SAME_ANGLE = 0.005;

QString number(double degrees) {
    // No "-0" for a rotation of zero.
    return QString::number(std::fabs(degrees) < 1e-9 ? 0.0 : degrees, 'g', 6);
}
} // namespace

QString ResultRotation::degrees(const std::vector<double>& radians) {
    std::vector<double> finite;
    for (double r : radians)
        if (std::isfinite(r))
            finite.push_back(radianToDegrees(r));
    if (finite.empty())
        return QString();
    const auto [low, high] = std::minmax_element(finite.begin(), finite.end());
    if (*high - *low <= SAME_ANGLE)
        return number(finite.front());
    return number(*low) + " to " + number(*high);
}

QString ResultRotation::degrees(const std::map<double, MTOutParams>& results) {
    std::vector<double> radians;
    radians.reserve(results.size());
    // A frequency without estimates has no tensor and no rotation of its own.
    for (const auto& entry : results)
        if (std::isfinite(entry.second.tensor.rhoXY) || std::isfinite(entry.second.tensor.rhoYX))
            radians.push_back(entry.second.rotationAngle);
    return degrees(radians);
}
