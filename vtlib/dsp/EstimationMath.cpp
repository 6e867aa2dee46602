/*
 * Line interpolation, wrapping of periodic values into a window that starts at a reference, and a
 * geometric mean that flags negative inputs.
 */
#include "vtlib/dsp/EstimationMath.h"

#include <cmath>

double EstimationMath::interpol(double x1, double x2, double y1, double y2, double x) {
    if (x1 == x2)
        return y1;
    // Slope-intercept form; e.g. (0,0) and (2,4) at x = 3 give 6.
    const double m = (y1 - y2) / (x1 - x2);
    return (y1 - x1 * m) + m * x;
}

double EstimationMath::unwrap(double a, double period, double reference) {
    // std::fmod keeps the sign of a, so a negative remainder is lifted first.
    double r = std::fmod(a, period);
    if (r < 0)
        r += period;
    while (r < reference)
        r += period;
    while (r >= reference + period)
        r -= period;
    return r;
}

double EstimationMath::angleUnwarp_deg(double a, double reference) {
    return unwrap(a, 360.0, reference);
}

double EstimationMath::angleUnwarp_rad(double a, double reference) {
    return unwrap(a, 6.283185307179586, reference);
}

double EstimationMath::geomMean(double a, double b) {
    if (a < 0 || b < 0)
        return -1;
    if (a == b)
        return a;
    return std::sqrt(a * b);
}
