/*
 * Models a unity-gain Sallen-Key low-pass by turning its four components once into corner f0 and
 * Q, then evaluating the second-order response from those. Static overloads work without an
 * object, and findQ bisects Q to match a phase.
 */
#include "vtlib/dsp/FilterSallenKey.h"

#include "vtlib/dsp/EstimationMath.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}

FilterSallenKey::FilterSallenKey(double R1_, double R2_, double C1_, double C2_)
    : R1(R1_), R2(R2_), C1(C1_), C2(C2_) {
    const auto fq = getCuttofAndQ_fromElectronicComponents(R1, R2, C1, C2);
    f0 = fq.first;
    Q = fq.second;
}

std::complex<double> FilterSallenKey::getResponseAtFrequency(double f) const {
    return getResponseAtFrequency(f0, Q, f);
}

std::complex<double> FilterSallenKey::getResponseAtFrequency(double f0, double Q, double f) {
    // Components that give no corner (f0 = Q = 0) answer NaN rather than a
    // plausible-looking zero.
    if (!(f0 > 0 && Q > 0))
        return {std::nan(""), std::nan("")};
    const std::complex<double> j(0.0, 1.0);
    // At f = f0, r = 1 and H = -j Q, so the phase is -90 degrees whatever Q is; findQ therefore
    // needs f away from f0.
    const double r = f / f0;
    return 1.0 / (1.0 - r * r + j * (f / (f0 * Q)));
}

std::complex<double> FilterSallenKey::getResponseAtFrequency(double R1, double R2, double C1, double C2,
                                                             double f) {
    const auto fq = getCuttofAndQ_fromElectronicComponents(R1, R2, C1, C2);
    return getResponseAtFrequency(fq.first, fq.second, f);
}

std::pair<double, double> FilterSallenKey::getCuttofAndQ_fromElectronicComponents(double R1, double R2,
                                                                                  double C1, double C2) {
    if (!(R1 > 0 && R2 > 0 && C1 > 0 && C2 > 0))
        return {0.0, 0.0};
    // R1 = R2 = 10 kohm and C1 = C2 = 10 nF give P = 1e-4 s, f0 of about 1591.5 Hz and Q = 0.5.
    const double P = std::sqrt(R1 * R2 * C1 * C2);
    return {1.0 / (2.0 * kPi * P), P / (C2 * (R1 + R2))};
}

double FilterSallenKey::findQ(double qLow, double qHigh, double f, double phase, double f0) {
    for (;;) {
        const double q = (qLow + qHigh) * 0.5;
        const double e =
            EstimationMath::angleUnwarp_rad(std::arg(getResponseAtFrequency(f0, q, f)) - phase, -kPi);
        // Above f0 a higher Q pulls the phase toward -pi, so a phase below the target means Q is
        // too high.
        if (e < 0)
            qHigh = q;
        else if (e > 0)
            qLow = q;
        if (!(std::fabs(e) > 5e-6 && std::fabs(qLow - qHigh) > 5e-6))
            return q;
    }
}
