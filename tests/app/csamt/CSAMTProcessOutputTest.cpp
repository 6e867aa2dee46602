// The plottable CSAMT result of one workbench: series per frequency, error bars, phase units.
#include "app/plots/PlotTestSupport.h"
#include "csamt/CSAMTProcessOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {
// n stacks of one frequency with |E/H|^2 = ratio and E leading H by phase (rad).
VuzuriZuduvEstResult stacks(int n, double ratio, double phase) {
    // Every stack has H amplitude h = 1 + 0.1·i, so stack 3 has hPower 1.69. The cross power's
    // magnitude is sqrt(ePower·hPower), which makes each stack fully coherent with the same E/H
    // ratio. Stack times count up from 100.
    VuzuriZuduvEstResult r;
    for (int i = 0; i < n; ++i) {
        const double h = 1.0 + 0.1 * i;
        r.stackTimes.push_back(uint32_t(100 + i));
        r.hPower.push_back(h * h);
        r.ePower.push_back(ratio * h * h);
        r.crossPower.push_back(std::polar(std::sqrt(ratio) * h * h, phase));
    }
    return r;
}
} // namespace

// The map is filled in the order 64, 2, 8. The output must still list the frequencies ascending,
// and every series must follow that order.
TEST(CSAMTProcessOutputTest, SeriesAscendByFrequencyWithErrorBarsPerStackCount) {
    std::map<double, VuzuriZuduvEstResult> results;
    results[64] = stacks(3, 400, M_PI / 4);
    results[2] = stacks(1, 100, M_PI / 6); // a single stack: the customary error bars
    results[8] = stacks(4, 100, M_PI / 4);
    CSAMTProcessOutput out;
    out.setVuzuriZuduvResults(results);

    ASSERT_EQ(out.frequencies, (QVector<double>{2, 8, 64}));
    for (auto* s : out.allSeries())
        EXPECT_EQ(s->size(), 3);
    // At 8 Hz the ratio is 100, so rho = 0.2·100/8 = 2.5. impXY carries the power ratio itself:
    // 400 at 64 Hz.
    EXPECT_NEAR(out.rhoXY[1], 0.2 * 100 / 8, 1e-9);
    EXPECT_NEAR(out.impXY[2], 400, 1e-9);
    EXPECT_NEAR(out.phaseXY[2], 45, 1e-9) << "degrees by default";
    // Four coherent stacks with one ratio give no scatter, so the error bar is zero.
    EXPECT_NEAR(out.rhoErrXY[1], 0, 1e-9);
    EXPECT_NEAR(out.meanHPower[1], (1 + 1.21 + 1.44 + 1.69) / 4, 1e-12);
    EXPECT_NEAR(out.meanEPower[1], 100 * (1 + 1.21 + 1.44 + 1.69) / 4, 1e-9);

    // With one stack at 2 Hz, rho and impedance get 35 % bars. The phase bar is a fixed 0.5236
    // rad, which is 30.00007 degrees.
    EXPECT_NEAR(out.rhoErrXY[0], 0.35 * out.rhoXY[0], 1e-12);
    EXPECT_NEAR(out.impErrXY[0], 0.35 * out.impXY[0], 1e-12);
    EXPECT_NEAR(out.phaseErrXY[0], 30.00007, 1e-4);
    // allSeries() all have three entries, so the series CSAMT leaves empty are NaN-filled rather
    // than short.
    EXPECT_TRUE(std::isnan(out.rhoXX[0]) && std::isnan(out.tzxMag[2])) << "series CSAMT does not fill";

    out.setVuzuriZuduvResults({});
    EXPECT_TRUE(out.frequencies.isEmpty() && out.rhoXY.isEmpty());
}

TEST(CSAMTProcessOutputTest, GraphsSwitchPhaseUnitsAndRefuseTipper) {
    CSAMTProcessOutput out;
    out.setVuzuriZuduvResults({{8, stacks(1, 100, M_PI / 4)}});

    DblGraphDataSources rho = out.getGraph(OutputResistivity, Radians);
    ASSERT_TRUE(rho.topSources.values && rho.bottomSources.values && rho.bottomSources.errors);
    EXPECT_EQ(rho.topSources.values, &out.rhoXY);
    EXPECT_EQ(rho.topSources.errors, &out.rhoErrXY);
    EXPECT_EQ(rho.bottomSources.keys, &out.frequencies);
    // With a single stack at π/4 the Radians graph shows the phase unconverted and the same fixed
    // 0.5236 rad bar.
    EXPECT_NEAR((*rho.bottomSources.values)[0], M_PI / 4, 1e-12);
    EXPECT_NEAR((*rho.bottomSources.errors)[0], 0.5236, 1e-12);
    EXPECT_EQ(rho.topSources.opacities, nullptr);

    DblGraphDataSources imp = out.getGraph(OutputImpedance, Degrees);
    EXPECT_EQ(imp.topSources.values, &out.impXY);
    EXPECT_EQ(imp.topSources.errors, &out.impErrXY);
    EXPECT_NEAR((*imp.bottomSources.values)[0], 45, 1e-9);

    // New results come in the output's current unit.
    out.setVuzuriZuduvResults({{8, stacks(2, 100, M_PI / 3)}});
    EXPECT_NEAR(out.phaseXY[0], 60, 1e-9);

    MessageCapture log;
    // Mode 2 is logged, and the call returns a source set whose pointers are all null.
    DblGraphDataSources tipper = out.getGraph(OutputTipper, Degrees);
    EXPECT_TRUE(log.contains("unsupported mode at CSAMTProcessOutput::getGraph: 2"));
    EXPECT_EQ(tipper.topSources.keys, nullptr);
    EXPECT_EQ(tipper.topSources.values, nullptr);
    EXPECT_EQ(tipper.bottomSources.values, nullptr);
    EXPECT_EQ(tipper.bottomSources.errors, nullptr);
}
