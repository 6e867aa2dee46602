// The MT output's series from the engine's results and averaged cross-powers.
#include "plots/MTProcessOutput.h"
#include "support/SyntheticBytes.h"
#include "support/SyntheticCrossPowers.h"
#include "support/TempDir.h"
#include "vtlib/engine/MTEditing.h"

#include <gtest/gtest.h>

#include <cmath>

// The inputs are variances, and the series hold standard deviations. ρ error is √100 = 10. The
// phase error is √0.00125 ≈ 0.035355 rad, which is 2.0257°. The impedance is |Z| = √(250 + 250) =
// √500 with error √(1.25 / 2) ≈ 0.7906.
TEST(MTProcessOutputTest, ErrorSeriesAreStandardDeviationsInThePhaseUnit) {
    MTOutParams p;
    p.tensor.rhoXY = 100.0;
    p.tensor.varRhoXY = 100.0;
    p.tensor.phsXY = M_PI / 4;
    p.tensor.varPhsXY = 0.00125; // rad^2
    p.tensor.zxy = {std::sqrt(250.0), std::sqrt(250.0)};
    p.tensor.varZxy = 1.25;

    MTProcessOutput out;
    // The series are sized to one element before update fills index 0.
    out.resetAllPlotData(1);
    out.update(0, p);
    EXPECT_DOUBLE_EQ(out.rhoXY[0], 100.0);
    EXPECT_DOUBLE_EQ(out.rhoErrXY[0], 10.0);
    EXPECT_NEAR(out.phaseXY[0], 45.0, 1e-12);
    EXPECT_NEAR(out.phaseErrXY[0], 2.0257, 1e-4); // not the variance 0.0716
    EXPECT_NEAR(out.impXY[0], std::sqrt(500.0), 1e-12);
    EXPECT_NEAR(out.impErrXY[0], 0.7906, 1e-4); // |Z| carries half the complex variance 1.25
    // A point built from a tensor alone has no power, so the mean E power is NaN.
    EXPECT_TRUE(std::isnan(out.meanEPower[0]));

    MTProcessOutput radians;
    radians.phaseUnit = Radians;
    radians.resetAllPlotData(1);
    radians.update(0, p);
    // 57.29577951308232 is 180/π: the radian results turned back into degrees must match the
    // degree series.
    EXPECT_NEAR(radians.phaseXY[0] * 57.29577951308232, out.phaseXY[0], 1e-12);
    EXPECT_NEAR(radians.phaseErrXY[0] * 57.29577951308232, out.phaseErrXY[0], 1e-12);
}

TEST(MTProcessOutputTest, FillReplaceAndReload) {
    std::map<double, CrossPowerAvgOut> averages;
    // The frequencies are inserted as 100, 1, 10, but the series come out in ascending order 1,
    // 10, 100.
    for (double f : {100.0, 1.0, 10.0}) {
        const auto segments = orvtest::halfSpaceSegments(f, 100.0, 8, uint32_t(f), 1.6e9, 60);
        averages[f] = MTEditing::GetMaskedFinalMatrix(f, segments, std::vector<bool>(8, true), 0.0,
                                                      MT_ROTATION_NONE, true);
    }
    MTProcessOutput out;
    // An empty map leaves no frequencies.
    out.setAvgMatrices({});
    EXPECT_TRUE(out.frequencies.isEmpty());
    out.setAvgMatrices(averages);
    ASSERT_EQ(out.frequencies, QVector<double>({1.0, 10.0, 100.0}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out.rhoXY[i], 100.0, 1e-6);
        EXPECT_NEAR(out.rhoYX[i], 100.0, 1e-6);
        EXPECT_NEAR(out.phaseXY[i], 45.0, 1e-6);
        EXPECT_TRUE(std::isnan(out.meanHPower[i]));
    }

    // A record for 10 Hz from a 10 ohm m earth rewrites that element only.
    const auto tenOhm = orvtest::halfSpaceSegments(10.0, 10.0, 8, 3, 1.6e9, 60);
    // `before` is a copy, so it keeps the old 100 Ω·m value at index 1 after out is updated.
    const MTProcessOutput before = out;
    out.setAvgMatrix(10.0, MTEditing::GetMaskedFinalMatrix(10.0, tenOhm, std::vector<bool>(8, true), 0.0,
                                                           MT_ROTATION_NONE, true));
    EXPECT_NEAR(out.rhoXY[1], 10.0, 1e-6);
    EXPECT_NEAR(before.rhoXY[1], 100.0, 1e-6);
    EXPECT_EQ(out.rhoXY[0], before.rhoXY[0]);

    // A frequency not in the series is stored for the next save but not shown.
    CrossPowerAvgOut extra = averages[100.0];
    extra.frequency = 1000.0;
    // 1000 Hz is not one of the three shown frequencies. The series keep their size, but the
    // result handler stores the record.
    out.setAvgMatrix(1000.0, extra);
    EXPECT_EQ(out.frequencies.size(), 3);
    EXPECT_EQ(out.resultHandler.results.count(1000.0), 1u);

    orvtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("plot_cache_0.bin"));
    ASSERT_TRUE(out.save(path));
    MTProcessOutput reloaded;
    ASSERT_TRUE(reloaded.load(path));
    // After a save and load the stored 1000 Hz record becomes a fourth shown frequency, and the 10
    // Hz change survives.
    ASSERT_EQ(reloaded.frequencies, QVector<double>({1.0, 10.0, 100.0, 1000.0}));
    EXPECT_NEAR(reloaded.rhoXY[1], 10.0, 1e-6);
    // Writing 9 to byte 1 gives a file version that load refuses; the object keeps the four
    // frequencies it already had.
    orvtest::patchFileBytes(path.toStdString(), 1, {9}); // a version this program does not read
    EXPECT_FALSE(reloaded.load(path));
    EXPECT_EQ(reloaded.frequencies.size(), 4); // a refused file leaves the series
}
