/*
 * Tests the receiver filter model. KBXSim_Magnetic is covered through its selectable filters and
 * common-path filter per module, its first-order input stage, and the product of its stage
 * responses. KBXSim is covered through its electric input network and the way it turns a frequency
 * grid into a response table. Filters are compared by f0 and Q, or by complex responses at chosen
 * frequencies read through std::abs and std::arg.
 */
#include "vtlib/calibration/KBX01_L_ElectricInputFilter.h"
#include "vtlib/calibration/KBX05_B_ElectricInputFilter.h"
#include "vtlib/calibration/KBXSim.h"
#include "vtlib/calibration/KBXSim_Magnetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {
// Used to build a corner frequency and to turn radians into degrees.
constexpr double kPi = 3.141592653589793;
}

TEST(KBXSim, SelectableAndCommonPathFiltersOfEachCapacitorSet) {
    struct Case {
        RxChanModuleType module;
        int index;
        double f0, Q;
    };
    // Indexes 1 to 3 select a filter; 0, 4 and -1 return f0 and Q of zero. The f0 tolerance is
    // relative, for example 984.18 * 5e-5, about 0.049 Hz.
    const Case cases[] = {
        {RX_MODULE_KBX01, 1, 984.18, 0.7033},
        {RX_MODULE_KBX01, 2, 99.626, 0.7065},
        {RX_MODULE_KBX05, 3, 9.9748, 0.7068},
        {RX_MODULE_KBX03, 1, 10458.5, 0.6695},
        {RX_MODULE_KBX06_B, 2, 984.74, 0.7035},
        {RX_MODULE_KBX06_D, 3, 9.9749, 0.7068},
        {RX_MODULE_KBX01, 0, 0, 0},
        {RX_MODULE_KBX01, 4, 0, 0},
        {RX_MODULE_KBX01, -1, 0, 0},
    };
    for (const Case& c : cases) {
        const KBXSim_Magnetic sim(c.module);
        const auto fq = sim.getSelectableFilterParamsAtResponseIdx(c.index);
        EXPECT_NEAR(fq.first, c.f0, c.f0 * 5e-5) << c.module << "/" << c.index;
        EXPECT_NEAR(fq.second, c.Q, 1e-4) << c.module << "/" << c.index;
    }

    struct Path {
        RxChanModuleType module;
        double f0, Q, inputCutoff;
    };
    // KBX06_B and KBX06_C share the common-path f0 and Q and differ only in input cutoff.
    for (const Path& p : {Path{RX_MODULE_KBX01, 9998.08, 1.0008, 9665.08},
                          Path{RX_MODULE_KBX06_B, 22155.87, 0.8280, 17719.32},
                          Path{RX_MODULE_KBX06_C, 22155.87, 0.8280, 46904.09},
                          Path{RX_MODULE_KBX06_D, 15051.95, 0.5625, 46904.09}}) {
        const KBXSim_Magnetic sim(p.module);
        EXPECT_NEAR(sim.commonPathFilter->getF0(), p.f0, 0.01) << p.module;
        EXPECT_NEAR(sim.commonPathFilter->getQ(), p.Q, 1e-4) << p.module;
        // a first-order low-pass is 1/sqrt(2) down at its cutoff
        EXPECT_NEAR(std::abs(sim.getCommonInputFilterResponseAtFrequency(p.inputCutoff)), std::sqrt(0.5),
                    1e-6);
    }
}

TEST(KBXSim, StageResponsesMultiplyAndABadIndexFallsBackToThePassThrough) {
    const KBXSim_Magnetic sim(RX_MODULE_KBX06_B);
    const double f = 3000.0;
    const auto s2 = sim.getCommonPathFilterStageResponsesAtFrequency(2, f);
    // Stage 0 is the product of stages 1, 2 and 3, and stage 2 is the selectable filter at the
    // given index.
    ASSERT_EQ(s2.size(), 4u);
    EXPECT_NEAR(std::abs(s2[0] - s2[1] * s2[2] * s2[3]), 0.0, 1e-15);
    EXPECT_NEAR(std::abs(s2[2] - sim.selectableFilters[2]->getResponseAtFrequency(f)), 0.0, 1e-15);

    // Index 0 makes stage 2 exactly 1, so the total is the product of the other two stages. Index
    // 9 must give the same four values.
    const auto s0 = sim.getCommonPathFilterStageResponsesAtFrequency(0, f);
    EXPECT_EQ(s0[2], std::complex<double>(1.0, 0.0));
    EXPECT_EQ(s0[0], s0[1] * s0[3]);
    const auto s9 = sim.getCommonPathFilterStageResponsesAtFrequency(9, f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s9[i], s0[i]);
    // low-pass stages lag
    EXPECT_LT(std::arg(s2[0]), 0.0);
}

TEST(KBXSim, ElectricInputNetwork) {
    // at 0 Hz: the KBX01_L leg divides by the bias resistor, the KBX05_B leg passes
    EXPECT_NEAR(std::abs(KBX01_L_ElectricInputFilter(0, 100, 8.9e-12, 5.223e6, 390, 0.001, 22.5, 2.7e-9)
                             .getResponseAtFrequency(0.0) -
                         1.0 / (1.0 + 100.0 / 5.223e6)),
                0.0, 1e-15);
    const auto h05 = KBX05_B_ElectricInputFilter(500, 100, 8.9e-12, 390, 0.001, 16, 2490, 1e-9)
                         .getResponseAtFrequency(0.0);
    // The 0 Hz response must be finite and equal to 1 within 1e-15.
    EXPECT_TRUE(std::isfinite(h05.real()));
    EXPECT_NEAR(std::abs(h05 - 1.0), 0.0, 1e-15);

    struct Case {
        RxChanModuleType module;
        double r1, r2, atZero;
    };
    // Each case is built with a module and two resistances and must give the listed value at 0 Hz.
    for (const Case& c : {Case{RX_MODULE_KBX01, 900, 900, 1.0},
                          Case{RX_MODULE_KBX01_HIGH, 2000, 2000, 1.0 / (1.0 + 2100 / 5.223e6)},
                          Case{RX_MODULE_KBX06_C, 500, 3000, 1.0}}) {
        const KBXSim sim(CHANNEL_TYPE_ELECTRIC, c.module, c.r1, c.r2);
        EXPECT_NEAR(std::abs(sim.getEInputResponseAtFrequency(0.0) - c.atZero), 0.0, 1e-12) << c.module;
    }

    // value-0 board, 900 + 900 ohms: a first-order leg at 1/(2 pi 1000 8.9e-12) ~ 17.88 MHz
    const KBXSim e0(CHANNEL_TYPE_ELECTRIC, RX_MODULE_KBX01, 900, 900);
    const std::complex<double> h = e0.getEInputResponseAtFrequency(1000.0);
    // The frequency ratio is 1000/17.88e6 = 5.59e-5, so the magnitude is about 1 - (5.59e-5)^2/2 =
    // 1 - 1.6e-9 and the phase about -5.59e-5 rad.
    EXPECT_NEAR(std::abs(h), 1 - 1.6e-9, 1e-10);
    EXPECT_NEAR(std::arg(h), -5.59e-5, 0.01e-5);
    const double fc = 1.0 / (2 * kPi * 1000 * 8.9e-12);
    EXPECT_NEAR(std::abs(e0.getEInputResponseAtFrequency(fc)), std::sqrt(0.5), 1e-9);
}

TEST(KBXSim, InputTableFollowsTheGridAndIsUnityOffElectricChannels) {
    // The grid's magnitude of 7 is ignored; only its frequencies are used.
    CalibrationLUT grid;
    for (double f : {10.0, 1000.0, 100000.0}) {
        CALIBRATION_CALC r;
        r.freq = f;
        r.magnitude = 7;
        grid.addRecord(r);
    }
    const KBXSim magnetic(CHANNEL_TYPE_MAGNETIC, RX_MODULE_KBX06_B, 500, 500);
    const KBXSim current(CHANNEL_TYPE_CURRENT, RX_MODULE_KBX06_B, 500, 500);
    const KBXSim electric(CHANNEL_TYPE_ELECTRIC, RX_MODULE_KBX06_B, 500, 800);
    // Magnetic and current channels have no input network, so each point is exactly unity with
    // zero phase.
    for (const KBXSim* sim : {&magnetic, &current}) {
        EXPECT_EQ(sim->getEInputResponseAtFrequency(5000.0), std::complex<double>(1.0, 0.0));
        const CalibrationLUT t = sim->getEInputLutFromLut(grid);
        ASSERT_EQ(t.records.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t.records[i].freq, grid.records[i].freq);
            EXPECT_EQ(t.records[i].magnitude, 1.0);
            EXPECT_EQ(t.records[i].phase, 0.0);
        }
    }
    const CalibrationLUT e = electric.getEInputLutFromLut(grid);
    ASSERT_EQ(e.records.size(), 3u);
    const std::complex<double> h = electric.getEInputResponseAtFrequency(100000.0);
    // Each electric record stores the complex response, its modulus and its phase in degrees.
    EXPECT_EQ(e.records[2].response, h);
    EXPECT_DOUBLE_EQ(e.records[2].magnitude, std::abs(h));
    EXPECT_DOUBLE_EQ(e.records[2].phase, std::arg(h) * 180 / kPi);
    EXPECT_LT(e.records[2].phase, 0.0);

    CalibrationLUT empty;
    // An empty grid gives an empty table.
    EXPECT_TRUE(electric.getEInputLutFromLut(empty).records.empty());
}
