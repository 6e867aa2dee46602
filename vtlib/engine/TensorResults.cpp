/*
 * Defines tolerant equality of two tensor results. Each impedance element, resistivity, impedance
 * variance and resistivity variance is compared as an amplitude, and each phase and phase variance
 * as an angle; the results are equal only when every listed pair passes.
 */
#include "vtlib/engine/TensorResults.h"

#include "vtlib/engine/MTShared.h"

namespace {
constexpr double kAmplitudeTolerance = 0.015;
constexpr double kPhaseTolerance = 0.0436332; // 2.5 degrees
} // namespace

bool TensorResults::operator==(const TensorResults& o) const {
    auto amp = [](double a, double b) { return withinAmplitudeTolerance(a, b, kAmplitudeTolerance); };
    // The complex impedance elements use the helper's own default tolerance rather than
    // kAmplitudeTolerance.
    auto cplx = [](std::complex<double> a, std::complex<double> b) { return withinAmplitudeTolerance(a, b); };
    auto phs = [](double a, double b) { return withinPhaseTolerance(a, b, kPhaseTolerance); };
    return cplx(zxx, o.zxx) && cplx(zxy, o.zxy) && cplx(zyx, o.zyx) && cplx(zyy, o.zyy) &&
           amp(rhoXY, o.rhoXY) && amp(rhoYX, o.rhoYX) && amp(rhoXX, o.rhoXX) && amp(rhoYY, o.rhoYY) &&
           amp(varZxx, o.varZxx) && amp(varZxy, o.varZxy) && amp(varZyx, o.varZyx) && amp(varZyy, o.varZyy) &&
           amp(varRhoXY, o.varRhoXY) && amp(varRhoYX, o.varRhoYX) && phs(phsXY, o.phsXY) &&
           phs(phsYX, o.phsYX) && phs(phsXX, o.phsXX) && phs(phsYY, o.phsYY) && phs(varPhsXY, o.varPhsXY) &&
           phs(varPhsYX, o.varPhsYX);
}
