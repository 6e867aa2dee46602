// Per-segment values, default ranges, centroids and masked results of one frequency.
#include "sites/CPFinalResults.h"
#include "sites/CrosspowerEditorUtils.h"
#include "support/SyntheticCrossPowers.h"
#include "vtlib/engine/MTEditing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Builds a mask range from magnitude bounds and phase ends, with the full circle from -π to π as
// the default phase. It clears the empty flag, so the range counts as set.
MPMaskRange range(double magMin, double magMax, double start = -M_PI, double end = M_PI) {
    MPMaskRange r;
    r.magMin = magMin;
    r.magMax = magMax;
    r.phaseStart = start;
    r.phaseEnd = end;
    r.empty = false;
    return r;
}
} // namespace

TEST(CPFinalResultsTest, RangeTests) {
    struct Case {
        double value;
        MPMaskRange r;
        bool inside;
    };
    // 2.0001 is inside [1, 2] while 2.001 is not, so the upper bound allows a margin somewhere
    // between 1e-4 and 1e-3. -0.5 is expected outside [-1, 2] even though it lies between the
    // bounds. A degenerate range such as [2, 2] excludes 1.0.
    for (const Case& c : {Case{2.0001, range(1, 2), true}, Case{2.001, range(1, 2), false},
                          Case{1.0, range(-1, 2), true}, Case{-0.5, range(-1, 2), false}, Case{1.0, range(2, 2), false}})
        EXPECT_EQ(CrosspowerEditorUtils::radiusIsInRange(c.value, c.r), c.inside) << c.value;
    // A phase range running from 170 to -170 wraps through 180. So 175 and -175 fall inside it and
    // 0 falls outside.
    for (const Case& c : {Case{175, range(0, 1, 170, -170), true}, Case{-175, range(0, 1, 170, -170), true},
                          Case{0, range(0, 1, 170, -170), false}})
        EXPECT_EQ(CrosspowerEditorUtils::angleIsInRange(c.value, c.r), c.inside) << c.value;
}

// resetDefaultRanges puts 181 in the phase ends, a value outside ±180 that marks the range as
// unset. In the calls, the first argument feeds the xy phase and the third and fourth feed the xy
// and yx magnitudes. The phase trace runs as follows. 10 sets both ends. 20 moves the end. -170
// then moves the end again, because going from 20 through 180 to -170 spans 170 degrees, while
// moving the start back from 10 to -170 would span 180. The xy magnitudes 5, 7 and 6 give the
// bounds 5..7, and the yx magnitudes 5, 3 and 6 give a minimum of 3.
TEST(CPFinalResultsTest, DefaultRangeGrowsTheShortWayRound) {
    CPFinalResultsParams params;
    CPFinalResults results(MTProcessOutput(), nullptr, params);
    results.resetDefaultRanges();
    EXPECT_EQ(results.xyDefaultRange.phaseStart, 181);
    results.calculateDefaultMpRanges(10, 0, 5, 5);
    EXPECT_EQ(results.xyDefaultRange.phaseStart, 10);
    EXPECT_EQ(results.xyDefaultRange.phaseEnd, 10);
    results.calculateDefaultMpRanges(20, 0, 7, 3);
    EXPECT_EQ(results.xyDefaultRange.phaseStart, 10);
    EXPECT_EQ(results.xyDefaultRange.phaseEnd, 20);
    results.calculateDefaultMpRanges(-170, 0, 6, 6);
    EXPECT_EQ(results.xyDefaultRange.phaseStart, 10);
    EXPECT_EQ(results.xyDefaultRange.phaseEnd, -170);
    EXPECT_EQ(results.xyDefaultRange.magMin, 5);
    EXPECT_EQ(results.xyDefaultRange.magMax, 7);
    EXPECT_EQ(results.yxDefaultRange.magMin, 3);
}

// Six segments are built, as the six-entry keep mask further down shows. Segment 4 is later made
// NaN, so five values are expected.
TEST(CPFinalResultsTest, SegmentValuesTimesAndRanges) {
    const double f = 4.0;
    auto segments = orvtest::halfSpaceSegments(f, 100.0, 6, 11, 3600, 60); // relative times
    segments[2].time = 1.7e9;                                              // one absolute time
    // A segment whose powers are not numbers has no impedance: skipped.
    segments[4].crossPower = CrossPowerCompact_t(MatrixMT::Constant(std::nan("")));

    CPFinalResultsParams params;
    params.startTime = 1600000000;
    params.timeOffset = -18000; // west of UTC
    CPFinalResults results(MTProcessOutput(), nullptr, params);
    results.updateCurrentCpOutput(f, segments, OutputResistivity);
    ASSERT_EQ(results.segmentTimes.size(), 5);
    // A relative time is added to startTime and then shifted by timeOffset. The first segment's
    // relative time of 3600 gives 1600000000 + 3600 - 18000 = 1599985600. The absolute 1.7e9 only
    // receives the offset. Index 2 still maps to segment 2, because the skipped segment comes
    // after it.
    EXPECT_DOUBLE_EQ(results.segmentTimes[0], 1599985600.0);
    EXPECT_DOUBLE_EQ(results.segmentTimes[2], 1.7e9 - 18000);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(results.xyMagnitudes[k], 100.0, 1e-6);
        EXPECT_NEAR(results.xyPhases[k], 45.0, 1e-6);
        // In resistivity output the scaled magnitude is the cube root of the value, so 100 becomes
        // about 4.64.
        EXPECT_NEAR(results.xyScaledMagnitudes[k], std::cbrt(100.0), 1e-6);
    }
    // Not the selected frequency: the ranges stay unset.
    EXPECT_EQ(results.xyDefaultRange.magMin, -1);
    EXPECT_EQ(results.xyDefaultRange.phaseEnd, 181);

    // The new params take effect only through setupParams. After this call, the impedance output
    // in radians puts the half-space phase at π/4, and the default range now follows the segment
    // values.
    results.setSelectedFrequency(f);
    params.phaseUnit = Radians;
    results.setupParams(params);
    results.updateCurrentCpOutput(f, segments, OutputImpedance);
    EXPECT_NEAR(results.xyPhases[0], M_PI / 4, 1e-9);
    EXPECT_NEAR(results.xyMagnitudes[0], std::abs(orvtest::halfSpaceZxy(f, 100.0)), 1e-6);
    EXPECT_NEAR(results.xyDefaultRange.phaseStart, M_PI / 4, 1e-9);
    EXPECT_NEAR(results.xyDefaultRange.magMax, std::abs(orvtest::halfSpaceZxy(f, 100.0)), 1e-6);

    // A frequency the output does not hold has no centroid; one it holds has one value per curve.
    results.calculateCentroids(f);
    EXPECT_TRUE(results.xyCentroidMag.isEmpty());
    MTProcessOutput output;
    // The average matrix is built with segment 4, the NaN one, masked out. It is stored under f,
    // so calculateCentroids can now find a value for that frequency.
    output.setAvgMatrices({{f, MTEditing::GetMaskedFinalMatrix(f, segments, std::vector<bool>{1, 1, 1, 1, 0, 1}, 0,
                                                                MT_ROTATION_NONE, false)}});
    results.setProcOutput(output);
    results.calculateCentroids(f);
    ASSERT_EQ(results.xyCentroidMag.size(), 1);
    EXPECT_NEAR(results.xyCentroidMag[0], std::abs(orvtest::halfSpaceZxy(f, 100.0)), 1e-6);
    EXPECT_NEAR(results.yxScaledCentroid[0], std::cbrt(results.yxCentroidMag[0]), 1e-12);

    // No segments: no result, nothing thrown.
    results.maskResults(8.0, {});
    EXPECT_EQ(results.output().resultHandler.results.count(8.0), 0u);
}
