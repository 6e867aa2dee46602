/*
 * Checks the conversion of per-stack spectral estimates into ratio, Cagniard resistivity, phase
 * and their error bars, and the refusal of zero, negative and NaN frequencies. The estimates
 * helper fills power and cross-power entries from chosen complex E and H values, so each stack's
 * E/H ratio is set directly. The error-bar cases cover spread about the combined ratio, phase
 * deviations reduced by half turns, fixed bars for fewer than two stacks, and empty input.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/results/VuzuriZuduvResult.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using C = std::complex<double>;

// Stack times are just 0, 1, 2 and so on; h must be at least as long as e, since it is indexed by
// e's positions.
VuzuriZuduvEstResult estimates(const std::vector<C>& e, const std::vector<C>& h) {
    VuzuriZuduvEstResult r;
    for (size_t i = 0; i < e.size(); ++i) {
        r.stackTimes.push_back(static_cast<uint32_t>(i));
        r.ePower.push_back(std::norm(e[i]));
        r.hPower.push_back(std::norm(h[i]));
        r.crossPower.push_back(e[i] * std::conj(h[i]));
    }
    return r;
}

} // namespace

TEST(VuzuriZuduvResult, CagniardResistivityAndPhase) {
    // E/H = 30 mV/km/nT at 45 degrees, 8 Hz: rho = 0.2 / 8 * 900
    const C ratio = std::polar(30.0, M_PI / 4);
    // The H values differ per stack but every E/H ratio is the same, so the ratio is 30 squared =
    // 900 and rho = 0.2 / 8 * 900 = 22.5.
    const auto est = estimates({ratio * C(2, 1), ratio * C(-1, 3)}, {C(2, 1), C(-1, 3)});
    const VuzuriZuduvResult r = calcVuzuriZUDUVResultFromEstimates(8, est, ErrBarNone);
    EXPECT_NEAR(r.ratio, 900, 1e-9);
    EXPECT_NEAR(r.rho, 22.5, 1e-12);
    EXPECT_NEAR(r.phase, M_PI / 4, 1e-12);
    EXPECT_TRUE(std::isnan(r.rhoError) && std::isnan(r.ratioError) && std::isnan(r.phaseError));
    // identical stacks: no spread
    for (ErrBarType t : {ErrBarVariance, ErrBarStdDev}) {
        const VuzuriZuduvResult s =
            calcVuzuriZUDUVResultFromEstimates(8, estimates({ratio, ratio}, {1, 1}), t);
        EXPECT_EQ(s.errBarType, t);
        EXPECT_NEAR(s.rhoError, 0, 1e-12);
        EXPECT_NEAR(s.ratioError, 0, 1e-12);
        EXPECT_NEAR(s.phaseError, 0, 1e-12);
    }
    // The single-value form reproduces the same rho and phase from a ratio of 900 and the complex
    // value, with no error bar.
    const VuzuriZuduvResult one = calcVuzuriZUDUVImpRhoFromEstimates(8, 900, 1, ratio);
    EXPECT_NEAR(one.rho, 22.5, 1e-12);
    EXPECT_NEAR(one.phase, M_PI / 4, 1e-12);
    EXPECT_TRUE(std::isnan(one.rhoError));
    EXPECT_EQ(one.errBarType, ErrBarNone);

    // A default result is NaN in ratio, rho and phase, with no error-bar type.
    const VuzuriZuduvResult fresh;
    EXPECT_TRUE(std::isnan(fresh.ratio) && std::isnan(fresh.rho) && std::isnan(fresh.phase));
    EXPECT_EQ(fresh.errBarType, ErrBarNone);
}

TEST(VuzuriZuduvResult, ErrorBars) {
    // two stacks with ratios 1 and 3 (sums give 2): variance about the ratio of the sums
    const auto two = estimates({C(1, 0), C(std::sqrt(3.0), 0)}, {C(1, 0), C(1, 0)});
    const VuzuriZuduvResult var = calcVuzuriZUDUVResultFromEstimates(2, two, ErrBarVariance);
    const VuzuriZuduvResult sd = calcVuzuriZUDUVResultFromEstimates(2, two, ErrBarStdDev);
    EXPECT_NEAR(var.ratio, 2, 1e-12);
    EXPECT_NEAR(var.ratioError, 1, 1e-12); // ((1-2)^2 + (3-2)^2) / 2
    // rho = 0.2 / f * ratio, with factor 0.1 at 2 Hz, so a ratio variance of 1 gives 0.1 squared =
    // 0.01.
    EXPECT_NEAR(var.rhoError, 0.01, 1e-12);
    EXPECT_NEAR(sd.ratioError, std::sqrt(var.ratioError), 1e-12);
    EXPECT_NEAR(sd.rhoError, std::sqrt(var.rhoError), 1e-12);
    EXPECT_NEAR(sd.phaseError, std::sqrt(var.phaseError), 1e-12);

    // phase deviations are reduced by half turns: a stack in opposite phase adds nothing
    const auto opposite = estimates({C(3, 0), C(-1, 0)}, {C(1, 0), C(1, 0)});
    const VuzuriZuduvResult o = calcVuzuriZUDUVResultFromEstimates(2, opposite, ErrBarStdDev);
    // E * conj(H) sums to 3 + (-1) = 2, phase 0; the -1 stack lies half a turn away, which reduces
    // to no deviation.
    EXPECT_NEAR(o.phase, 0, 1e-15);
    EXPECT_NEAR(o.phaseError, 0, 1e-15);
    const auto quarter = estimates({C(1, 0), C(0, 1)}, {C(1, 0), C(1, 0)});
    // Phases 0 and 90 degrees about a combined 45 degrees each deviate by 45 degrees, a deviation
    // of pi / 4.
    EXPECT_NEAR(calcVuzuriZUDUVResultFromEstimates(2, quarter, ErrBarStdDev).phaseError, M_PI / 4, 1e-12);

    // fewer than two stacks: 35 % and 30 degrees, squared for the variance
    const auto single = estimates({C(2, 0)}, {C(1, 0)});
    const VuzuriZuduvResult s2 = calcVuzuriZUDUVResultFromEstimates(4, single, ErrBarStdDev);
    const VuzuriZuduvResult s1 = calcVuzuriZUDUVResultFromEstimates(4, single, ErrBarVariance);
    // Here the ratio is 2 squared = 4 and rho = 0.2 / 4 * 4 = 0.2, so 35 % gives 0.07 and 1.4, and
    // the phase bar is 0.5236 radians.
    EXPECT_DOUBLE_EQ(s2.rhoError, 0.35 * 0.2);
    EXPECT_DOUBLE_EQ(s2.ratioError, 0.35 * 4);
    EXPECT_EQ(s2.phaseError, 0.5236);
    EXPECT_DOUBLE_EQ(s1.rhoError, (0.35 * 0.2) * (0.35 * 0.2));
    EXPECT_DOUBLE_EQ(s1.ratioError, 1.4 * 1.4);
    EXPECT_EQ(s1.phaseError, 0.5236 * 0.5236);

    // no stack: no value, but the phase of a zero sum is 0
    for (ErrBarType t : {ErrBarNone, ErrBarVariance, ErrBarStdDev}) {
        // Empty estimates throw nothing; the phase bar still takes the fixed value whenever an
        // error-bar type is asked for.
        const VuzuriZuduvResult e = calcVuzuriZUDUVResultFromEstimates(4, {}, t);
        EXPECT_TRUE(std::isnan(e.ratio) && std::isnan(e.rho));
        EXPECT_EQ(e.phase, 0);
        EXPECT_TRUE(std::isnan(e.rhoError) && std::isnan(e.ratioError));
        if (t == ErrBarNone)
            EXPECT_TRUE(std::isnan(e.phaseError));
        else
            EXPECT_EQ(e.phaseError, t == ErrBarStdDev ? 0.5236 : 0.5236 * 0.5236);
    }
}

TEST(VuzuriZuduvResult, FrequencyMustBePositive) {
    const auto est = estimates({C(1, 0)}, {C(1, 0)});
    // NaN must be refused as well, which a plain f <= 0 comparison would let through.
    for (double f : {0.0, -8.0, std::nan("")}) {
        EXPECT_THROW(calcVuzuriZUDUVResultFromEstimates(f, est, ErrBarStdDev), VtException) << f;
        EXPECT_THROW(calcVuzuriZUDUVImpRhoFromEstimates(f, 1, 1, 1), VtException) << f;
    }
}
