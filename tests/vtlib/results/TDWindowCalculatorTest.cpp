/*
 * Checks TDWindowCalculator, which lays out time gates over half a transmitter period and averages
 * a sampled bipolar wave over them. init fixes the edges and centres from gate count, frequency,
 * sampling rate, ramp, delay and time reference. setWindowsPerDecade redoes the layout and returns
 * the density it actually applied. GetWindowAveragesFromWave and setWindowsPerDecade both need a
 * successful init first.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/results/TDWindowCalculator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The sampling rate is 24 kHz by default, and the fourth and sixth init arguments stay 0.
TDWindowCalculator make(unsigned short gates, double f, double fs = 24000, double manualDelay = 0,
                        double ramp = 0, TDWindowTimeRef ref = FromRampStart) {
    TDWindowCalculator c;
    c.init(gates, f, fs, 0, ramp, 0, manualDelay, ref);
    return c;
}

} // namespace

TEST(TDWindowCalculator, LayoutAt25And5Hz) {
    // At 25 Hz edge 1 is the switch-off at T/8 = 0.005 s and edge 23 is the half period, 0.02 s.
    // The 20 gates lie between edges 2 and 22, which gives 24 edges in all.
    const TDWindowCalculator c = make(20, 25);
    ASSERT_TRUE(c.initialised);
    ASSERT_EQ(c.windowEdges.size(), 24u);
    ASSERT_EQ(c.windowCentres.size(), 24u);
    EXPECT_EQ(c.windowEdges[0], 0);
    EXPECT_DOUBLE_EQ(c.windowEdges[1], 0.005);
    EXPECT_DOUBLE_EQ(c.windowEdges[2], 0.005079166666666667);
    EXPECT_DOUBLE_EQ(c.windowEdges[22], 0.012916666666666665);
    EXPECT_DOUBLE_EQ(c.windowEdges[23], 0.02);
    EXPECT_EQ(c.windowCentres[0], 0);
    // Windows 1 and 2 hold -1 and 0 instead of a gate centre; the first gate centre is at index 3.
    EXPECT_EQ(c.windowCentres[1], -1);
    EXPECT_EQ(c.windowCentres[2], 0);
    EXPECT_DOUBLE_EQ(c.windowCentres[3], 8.882646096557217e-05);
    // gates widen by 10^(1/10) towards the end of the off-time
    for (int j = 3; j <= 21; ++j)
        EXPECT_NEAR((c.windowEdges[j + 1] - c.windowEdges[j]) / (c.windowEdges[j] - c.windowEdges[j - 1]),
                    std::pow(10.0, 0.1), 1e-9);

    // At 5 Hz with 28 gates, the half period is 0.1 s and the switch-off is at T/8 = 0.025 s.
    const TDWindowCalculator c5 = make(28, 5);
    ASSERT_EQ(c5.windowEdges.size(), 32u);
    EXPECT_DOUBLE_EQ(c5.windowEdges[30], 0.0725);
    EXPECT_DOUBLE_EQ(c5.windowEdges[2], 0.0250752824266419);
}

TEST(TDWindowCalculator, WindowsPerDecadeAndRampCap) {
    struct Case {
        unsigned short base;
        double f;
        unsigned int asked, inForce, gates;
    };
    // At 25 Hz the gate count is twice the windows per decade in force; a request of 0 becomes 1
    // and a request of 100 is capped at 40.
    const Case cases[] = {{20, 25, 0, 1, 2}, {20, 25, 5, 5, 10}, {20, 25, 15, 15, 30}, {20, 25, 100, 40, 80},
                          {36, 1, 5, 5, 18}, {36, 1, 0, 1, 4},   {36, 1, 40, 40, 144}};
    for (const auto& k : cases) {
        TDWindowCalculator c = make(k.base, k.f);
        EXPECT_EQ(c.setWindowsPerDecade(k.asked), k.inForce);
        EXPECT_EQ(c.gateCount, k.gates);
        EXPECT_EQ(c.windowEdges.size(), k.gates + 4u);
        // The last edge stays at the half period whatever the density.
        EXPECT_DOUBLE_EQ(c.windowEdges.back(), 0.5 / k.f);
    }

    TDWindowCalculator fresh;
    testing::internal::CaptureStdout();
    // Before init the call only prints a message, with no newline, and returns 0.
    EXPECT_EQ(fresh.setWindowsPerDecade(5), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "TDWindowCalculator::init() needs to be called first before calling "
              "TDWindowCalculator::setWindowsPerDecade()");
    EXPECT_FALSE(fresh.initialised);

    EXPECT_DOUBLE_EQ(TDWindowCalculator::getMaxCappedRampTime(25), 500.00000000000045);
    const TDWindowCalculator c = make(20, 25);
    // A ramp above the cap is clamped (1 becomes 5e-4 at 25 Hz), a negative one becomes 0, and
    // 1e-4 passes unchanged.
    EXPECT_DOUBLE_EQ(c.getCappedRampTime(1), 0.0005000000000000004);
    EXPECT_EQ(c.getCappedRampTime(-1), 0);
    EXPECT_EQ(c.getCappedRampTime(1e-4), 1e-4);
}

TEST(TDWindowCalculator, DelaysRampAndClamping) {
    const TDWindowCalculator plain = make(20, 25);
    // With FromRampEnd and a 100 us ramp, edges 2 to 22 move later by the ramp while the
    // switch-off edge and the end edge stay put.
    const TDWindowCalculator ramped = make(20, 25, 24000, 0, 100e-6, FromRampEnd);
    EXPECT_EQ(ramped.windowEdges[1], plain.windowEdges[1]);
    for (int j = 2; j <= 22; ++j)
        EXPECT_NEAR(ramped.windowEdges[j], plain.windowEdges[j] + 100e-6, 1e-15) << j;
    EXPECT_EQ(ramped.windowEdges[23], plain.windowEdges[23]);
    EXPECT_EQ(ramped.windowCentres, plain.windowCentres);

    testing::internal::CaptureStdout();
    // A manual delay of -0.02 s puts edges 1 to 22 before time zero, so each is clamped to 0 and
    // reported.
    const TDWindowCalculator early = make(20, 25, 24000, -0.02);
    const std::string out = testing::internal::GetCapturedStdout();
    for (int j = 1; j <= 22; ++j) {
        EXPECT_EQ(early.windowEdges[j], 0) << j;
        EXPECT_NE(out.find("TD Gate " + std::to_string(j) + " below time zero\n"), std::string::npos) << j;
    }
    EXPECT_EQ(early.windowEdges[0], 0);
    EXPECT_EQ(early.windowEdges[23], 0.02);
}

TEST(TDWindowCalculator, AveragesOfABipolarWave) {
    // One period at 25 Hz, 24 kHz: a decay after the switch-off at T/8, the second half the
    // negative of the first. Each gate then averages to the decay over the gate.
    const double fs = 24000, f = 25;
    const size_t n = 960;
    std::vector<double> wave(n);
    for (size_t i = 0; i < n / 2; ++i) {
        const double t = i / fs - 0.125 / f;
        // The wave is 2.0 during the on-time, then exp(-t / 2 ms) after the switch-off, and its
        // second half is the negative of the first.
        wave[i] = t < 0 ? 2.0 : std::exp(-t / 0.002);
        wave[i + n / 2] = -wave[i];
    }
    const TDWindowCalculator c = make(20, f, fs);
    const std::vector<double> avg = c.GetWindowAveragesFromWave(wave);
    ASSERT_EQ(avg.size(), 24u);
    // Window 1 covers the on-time, so its average is 2.
    EXPECT_NEAR(avg[1], 2.0, 1e-5);
    for (int w = 3; w <= 22; ++w) {
        const double a = c.windowEdges[w - 1] - 0.005, b = c.windowEdges[w] - 0.005;
        // Mean of exp(-t/tau) over [a, b] is tau (e^(-a/tau) - e^(-b/tau)) / (b - a), with a and b
        // measured from the switch-off at 0.005 s.
        const double exact = 0.002 * (std::exp(-a / 0.002) - std::exp(-b / 0.002)) / (b - a);
        EXPECT_NEAR(avg[w], exact, 0.03 * exact + 2e-3) << "gate " << w;
    }

    // the same half period repeated unchanged cancels in every gate
    std::vector<double> unipolar(wave);
    for (size_t i = 0; i < n / 2; ++i)
        unipolar[i + n / 2] = unipolar[i];
    // Equal halves averaging to 0 show that the second half is subtracted, not added.
    const std::vector<double> zero = c.GetWindowAveragesFromWave(unipolar);
    for (int w = 3; w <= 22; ++w)
        EXPECT_NEAR(zero[w], 0, 1e-9) << "gate " << w;

    // 479 samples, one short of half the 960-sample period, give no averages.
    EXPECT_TRUE(c.GetWindowAveragesFromWave(std::vector<double>(479, 1.0)).empty());
}

TEST(TDWindowCalculator, UninitialisedCalculatorThrows) {
    for (double f : {0.0, -25.0}) {
        TDWindowCalculator c;
        // A frequency of 0 or below leaves the calculator uninitialised.
        c.init(20, f, 24000, 0, 0, 0, 0, FromRampStart);
        EXPECT_FALSE(c.initialised);
        try {
            c.GetWindowAveragesFromWave(std::vector<double>(960, 1.0));
            FAIL();
        } catch (const VtException& e) {
            EXPECT_STREQ(e.what(),
                         "Cannot run a TDEM calculation since calculator has not been initialized yet");
            EXPECT_EQ(e.location, "tdlib/TDWindowCalculator:239");
            EXPECT_EQ(e.type, VT_RUNTIME_ERROR);
        }
    }
}
