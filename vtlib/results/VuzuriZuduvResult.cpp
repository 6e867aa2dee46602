/*
 * Reduces per-stack CSAMT powers to apparent resistivity and phase. Ratio and phase come from the
 * summed E, H and cross powers, and error bars from each stack's spread about those summed values.
 * Both functions throw for a frequency that is not positive and finite.
 */
#include "vtlib/results/VuzuriZuduvResult.h"

#include "vtlib/base/VtException.h"

#include <cmath>
#include <sstream>

namespace {

constexpr double kPi = 3.141592653589793;

// Cagniard's 1/(omega mu0) with E in mV/km and H in nT gives 0.2 / f.
double cagniard(double ratio, double f) {
    // E.g. a ratio of 100 at 10 Hz gives 0.2 * 100 / 10 = 2 ohm m.
    return 0.2 * ratio / f;
}

void checkFrequency(double f) {
    if (!(f > 0) || !std::isfinite(f)) {
        std::ostringstream msg;
        msg << "Invalid transmitter frequency for a scalar CSAMT result: " << f << " Hz";
        throw VtException(msg.str(), VT_LOCATION("fdlib/VuzuriZuduvResult"), VT_INVALID_ARGUMENT);
    }
}

} // namespace

VuzuriZuduvResult calcVuzuriZUDUVResultFromEstimates(double f, VuzuriZuduvEstResult est, ErrBarType type) {
    checkFrequency(f);
    const std::size_t n = est.ePower.size();
    // H powers and cross-powers past the first n are ignored.
    if (est.hPower.size() < n || est.crossPower.size() < n)
        throw VtException("Scalar CSAMT estimates hold fewer H powers or cross-powers than E powers",
                          VT_LOCATION("fdlib/VuzuriZuduvResult"), VT_INVALID_ARGUMENT);
    double se = 0, sh = 0;
    std::complex<double> sx = 0;
    for (std::size_t i = 0; i < n; ++i) {
        se += est.ePower[i];
        sh += est.hPower[i];
        sx += est.crossPower[i];
    }
    VuzuriZuduvResult r;
    // A ratio of sums rather than a mean of ratios, so stacks with strong fields weigh more.
    r.ratio = se / sh;
    r.rho = cagniard(r.ratio, f);
    r.phase = std::atan2(sx.imag(), sx.real());
    r.errBarType = type;
    // Any other type returns with the error fields left NaN.
    if (type != ErrBarVariance && type != ErrBarStdDev)
        return r;

    if (n < 2) {
        r.rhoError = 0.35 * r.rho;
        r.ratioError = 0.35 * r.ratio;
        r.phaseError = 0.5236; // 30 degrees
        if (type == ErrBarVariance) {
            // Variance is the square: 35 % of a rho of 2 is 0.7, squared 0.49.
            r.rhoError *= r.rhoError;
            r.ratioError *= r.ratioError;
            r.phaseError *= r.phaseError;
        }
        return r;
    }

    double vRatio = 0, vRho = 0, vPhase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double ri = est.ePower[i] / est.hPower[i];
        const double rhoi = cagniard(ri, f);
        const double phi = std::atan2(est.crossPower[i].imag(), est.crossPower[i].real());
        // reduced by half turns: a stack in opposite phase does not count as spread
        double d = std::fabs(phi - r.phase);
        while (d >= kPi)
            d -= kPi;
        vRatio += (ri - r.ratio) * (ri - r.ratio);
        vRho += (rhoi - r.rho) * (rhoi - r.rho);
        vPhase += d * d;
    }
    // The divisor is the stack count; deviations of 1 and -1 over two stacks give variance 1.
    r.ratioError = vRatio / n;
    r.rhoError = vRho / n;
    r.phaseError = vPhase / n;
    if (type == ErrBarStdDev) {
        r.ratioError = std::sqrt(r.ratioError);
        r.rhoError = std::sqrt(r.rhoError);
        r.phaseError = std::sqrt(r.phaseError);
    }
    return r;
}

// An hPower of zero makes the ratio infinite or NaN, and that carries into rho.
VuzuriZuduvResult calcVuzuriZUDUVImpRhoFromEstimates(double f, double ePower, double hPower,
                                                     std::complex<double> crossPower) {
    checkFrequency(f);
    VuzuriZuduvResult r;
    r.ratio = ePower / hPower;
    r.rho = cagniard(r.ratio, f);
    r.phase = std::atan2(crossPower.imag(), crossPower.real());
    return r;
}
