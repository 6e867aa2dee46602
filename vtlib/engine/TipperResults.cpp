/*
 * Tipper results are equal only when both transfer elements, the magnitude, phase, strike, skew
 * and ellipticity all fall within tolerance.
 */
#include "vtlib/engine/TipperResults.h"

#include "vtlib/engine/MTShared.h"

bool TipperResults::operator==(const TipperResults& o) const {
    auto amp = [](double a, double b) { return withinAmplitudeTolerance(a, b, 0.015); };
    // The complex elements take the helper's default tolerance.
    return withinAmplitudeTolerance(tzx, o.tzx) && withinAmplitudeTolerance(tzy, o.tzy) &&
           amp(magnitude, o.magnitude) && withinPhaseTolerance(phase, o.phase, 0.0436332) &&
           amp(strike, o.strike) && amp(skew, o.skew) && amp(ellipticity, o.ellipticity);
}
