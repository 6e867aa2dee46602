#include "vtlib/base/VtException.h"
#include "vtlib/results/TDEMRhoCalculator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Results = std::vector<TDEMRhoCalculator::TDEMResistivityResults>;
const double kMu0 = 1.2566370614359173e-06;

// Step-off dB/dt at the centre of a circular loop of radius a over a half-space (T/s).
double stepOffDbDt(double t, double rho, double a, double current) {
    const double sigma = 1 / rho;
    const double u = std::sqrt(kMu0 * sigma / (4 * t)) * a;
    return -(current / (sigma * a * a * a)) *
           (3 * std::erf(u) - 2 / std::sqrt(M_PI) * u * (3 + 2 * u * u) * std::exp(-u * u));
}

// Voltage per m^2 after a linear switch-off ramp starting at time 0 (Simpson's rule).
double rampResponse(double t, double ramp, double rho, double a, double current) {
    const int n = 200;
    const double h = ramp / n;
    double s = 0;
    for (int i = 0; i <= n; ++i)
        s += (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2)) * -stepOffDbDt(t - i * h, rho, a, current);
    return s * h / 3 / ramp;
}

// A square loop of the same area as a circle of radius 50 m.
const double kSide = 50 * std::sqrt(M_PI);

} // namespace

TEST(TDEMRhoCalculator, LateTimeValueAndGateRange) {
    TDEMRhoCalculator c(100, 100, 1, 10);
    Results res;
    ASSERT_EQ(c.CalcRhoTD({0, 0.001, 0}, {0, 1e-6, 0}, 0, 1, res, 0, FromRampStart, 0), 0);
    EXPECT_EQ(res[1].lateTimeRho, 13.631922721862793f);
    std::vector<double> rho;
    ASSERT_EQ(c.CalcRhoTD({0, 0.001, 0}, {0, 1e-6, 0}, 0, 1, rho), 0);
    EXPECT_NEAR(rho[1], 13.631922751337083, 1e-12);
    // the receiver area divides the voltage
    c.CalcRhoTD({0, 0.001, 0}, {0, 2e-6, 0}, 0, 2, rho);
    EXPECT_NEAR(rho[1], 13.631922751337083, 1e-12);

    // gates max(firstGate, 1) ... n - 2; the others keep their values
    std::vector<double> r5(5, -7.0);
    c.CalcRhoTD({1e-3, 1e-3, 1e-3, 1e-3, 1e-3}, {1e-6, 1e-6, 1e-6, 1e-6, 1e-6}, 0, 1, r5);
    EXPECT_EQ(r5[0], -7.0);
    EXPECT_EQ(r5[4], -7.0);
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(r5[k], 13.631922751337083, 1e-12);
    std::vector<double> r2;
    EXPECT_EQ(c.CalcRhoTD({1e-3, 1e-3}, {1e-6, 1e-6}, 0, 1, r2), 0);
    EXPECT_EQ(r2, (std::vector<double>{0, 0}));

    // tiny voltages give 0, negative ones use their magnitude; the fit refuses them
    Results fit;
    c.CalcRhoTD({0, 1e-3, 1e-3, 0}, {0, 1e-21, -1e-6, 0}, 1, 1, fit, 1e-5, FromRampStart, 1);
    EXPECT_EQ(fit[1].lateTimeRho, 0);
    EXPECT_EQ(fit[2].lateTimeRho, 13.631922721862793f);
    EXPECT_EQ(fit[2].rho, -1);
    EXPECT_EQ(fit[2].fitStatus, 1);
}

TEST(TDEMRhoCalculator, InvalidLoopCurrentAndArea) {
    struct Case {
        double length, width, current;
        int code;
    };
    for (const Case& k : {Case{100, 0, 10, 1}, Case{-100, 100, 10, 1}, Case{100, 100, 0, 2}}) {
        TDEMRhoCalculator c(k.length, k.width, 1, k.current);
        Results res;
        EXPECT_EQ(c.CalcRhoTD({0, 1e-3, 1e-3, 0}, {0, 1e-6, 1e-6, 0}, 1, 1, res, 1e-5, FromRampStart, 1),
                  k.code);
        ASSERT_EQ(res.size(), 4u);
        EXPECT_EQ(res[0].errorCode, k.code);
        for (const auto& r : res)
            EXPECT_EQ(r.lateTimeRho, 0);
        std::vector<double> rho;
        EXPECT_EQ(c.CalcRhoTD({0, 1e-3, 0}, {0, 1e-6, 0}, 1, 1, rho), k.code);
    }
    TDEMRhoCalculator turns0(100, 100, 0, 10);
    std::vector<double> rho;
    EXPECT_EQ(turns0.CalcRhoTD({0, 1e-3, 0}, {0, 1e-6, 0}, 1, 1, rho), 1);

    // a zero receiver area would turn every voltage infinite
    TDEMRhoCalculator c(100, 100, 1, 10);
    for (double area : {0.0, -1.0, std::nan("")}) {
        Results res;
        EXPECT_THROW(c.CalcRhoTD({0, 1e-3, 0}, {0, 1e-6, 0}, 1, area, res, 1e-5, FromRampStart, 1),
                     VtException);
        EXPECT_THROW(c.CalcRhoTD({0, 1e-3, 0}, {0, 1e-6, 0}, 1, area, rho), VtException);
    }
}

TEST(TDEMRhoCalculator, LateTimeOfAHalfSpaceStepResponse) {
    // 50 m central loop over 100 ohm m: the late-time formula's own bias at 1 and 10 ms
    TDEMRhoCalculator c(kSide, kSide, 1, 1.0);
    const std::vector<double> times{0, 1e-3, 1e-2, 0};
    std::vector<double> volts(4, 0.0);
    for (int k = 1; k <= 2; ++k)
        volts[k] = -stepOffDbDt(times[k], 100, 50, 1.0);
    std::vector<double> rho;
    ASSERT_EQ(c.CalcRhoTD(times, volts, 1, 1, rho), 0);
    EXPECT_NEAR(rho[1], 100.375, 0.005 * 100.375);
    EXPECT_NEAR(rho[2], 100.037, 0.005 * 100.037);
}

TEST(TDEMRhoCalculator, HalfSpaceFitRecoversTheModel) {
    const double ramp = 1e-5;
    const std::vector<double> times{0, 1e-4, 3e-4, 1e-3, 3e-3, 1e-2, 0};
    TDEMRhoCalculator c(kSide, kSide, 1, 1.0);
    for (double model : {10.0, 100.0, 1000.0}) {
        std::vector<double> volts(times.size(), 0.0);
        for (size_t k = 1; k + 1 < times.size(); ++k)
            volts[k] = rampResponse(times[k], ramp, model, 50, 1.0);
        Results res;
        ASSERT_EQ(c.CalcRhoTD(times, volts, 1, 1, res, ramp, FromRampStart, 2), 0);
        for (size_t k = 1; k + 1 < times.size(); ++k) {
            EXPECT_EQ(res[k].fitStatus, 0) << model << " ohm m, gate " << k;
            EXPECT_NEAR(res[k].rho, model, 0.01 * model) << "gate " << k;
        }
        // seeded by the early-time resistivity the series breaks down at these late times,
        // and every gate says so instead of giving a value
        ASSERT_EQ(c.CalcRhoTD(times, volts, 1, 1, res, ramp, FromRampStart, 1), 0);
        for (size_t k = 1; k + 1 < times.size(); ++k) {
            if (res[k].fitStatus != 0) {
                EXPECT_LT(res[k].rho, 0) << "gate " << k;
            } else {
                EXPECT_NEAR(res[k].rho, model, 0.01 * model) << "gate " << k;
            }
        }
    }
}

TEST(TDEMRhoCalculator, FitEndsOnTheResidualNotOnTheModelVoltage) {
    // Chosen so that the model's log10 voltage at the first iterate is 0 while the measured
    // one is -0.06: stopping there would report a converged fit 0.06 decades off.
    const double ramp = 2.7055400387350286e-05, t = 1e-3, current = 1e7;
    const double logV = -0.06;
    TDEMRhoCalculator c(100, 100, 1, current);
    Results res;
    ASSERT_EQ(c.CalcRhoTD({0, t, 0}, {0, std::pow(10, logV), 0}, 1, 1, res, ramp, FromRampStart, 2), 0);
    ASSERT_EQ(res[1].fitStatus, 0);
    const double r = 100 / 1.7724538509055159;
    const TDEMRhoCalculator::S_ff_const k{kMu0 * r * current * 0.8862266 / 1e4, kMu0 * r * r};
    char overflow = 0;
    const double model = TDEMRhoCalculator::ff(t, ramp, res[1].rho, k, FromRampStart, &overflow);
    EXPECT_EQ(overflow, 0);
    EXPECT_NEAR(std::log10(model), logV, 1e-4);
}

TEST(TDEMRhoCalculator, RampClampAndSeriesBreakdown) {
    TDEMRhoCalculator c(kSide, kSide, 1, 1.0);
    const std::vector<double> times{0, 1e-3, 0};
    Results capped, at3;
    for (double ramp : {0.001, 0.0003}) {
        std::vector<double> volts{0, rampResponse(1e-3, 0.0003, 100, 50, 1.0), 0};
        c.CalcRhoTD(times, volts, 1, 1, ramp == 0.001 ? capped : at3, ramp, FromRampStart, 2);
    }
    EXPECT_EQ(capped[1].rho, at3[1].rho);
    EXPECT_NEAR(capped[1].rho, 100, 1);

    // no ramp: the model is 0 x infinity, the fit fails; the late-time value remains
    for (double ramp : {0.0, -1e-5}) {
        Results res;
        c.CalcRhoTD(times, {0, 4e-9, 0}, 1, 1, res, ramp, FromRampStart, 1);
        EXPECT_EQ(res[1].rho, -1);
        EXPECT_EQ(res[1].fitStatus, 2);
        EXPECT_GT(res[1].lateTimeRho, 0);
    }
    const TDEMRhoCalculator::S_ff_const k{1, kMu0 * 2500};
    char overflow = 0;
    EXPECT_TRUE(std::isnan(TDEMRhoCalculator::ff(1e-3, 0, 100, k, FromRampStart, &overflow)));
    EXPECT_EQ(overflow, 1);

    auto table = TDEMRhoCalculator::createFactorialTable(5);
    ASSERT_TRUE(table);
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[5], 120);
    EXPECT_FALSE(TDEMRhoCalculator::createFactorialTable(0));
}
