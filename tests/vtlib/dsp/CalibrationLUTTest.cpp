/*
 * Exercises CalibrationLUT, a table of frequency records with magnitude and phase kept in
 * ascending frequency order. The tests cover building and sorting, bracketing look-ups,
 * out-of-range indexing, the product of two tables on the union of their frequency grids,
 * interpolation between records, inversion and phase corrections. table() goes through addRecord,
 * so its result is sorted whatever order the records are listed in. Phases are in degrees and
 * compared with phaseDiff, so results that differ by whole turns count as equal.
 */
#include "vtlib/dsp/CalibrationLUT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;

CALIBRATION_CALC rec(double f, double mag, double phase) {
    CALIBRATION_CALC r;
    r.freq = f;
    r.magnitude = mag;
    r.phase = phase;
    return r;
}

CalibrationLUT table(std::initializer_list<CALIBRATION_CALC> records) {
    CalibrationLUT t;
    for (const auto& r : records)
        t.addRecord(r);
    return t;
}

// Takes the angle in degrees, where std::polar itself takes radians.
std::complex<double> polar(double mag, double deg) {
    return std::polar(mag, deg * kPi / 180.0);
}

// Phase difference in degrees taken the short way round.
double phaseDiff(double a, double b) {
    // std::remainder gives a value in [-180, 180]: 200 and -160 differ by 360, which gives 0, so
    // they compare equal.
    return std::remainder(a - b, 360.0);
}

} // namespace

TEST(CalibrationLUT, EntriesInDescendingOrderComeOutAscending) {
    // The entries run from 100 Hz down to 1 Hz. The constructor must store them ascending, so
    // index i holds 10^i Hz, magnitude i+1 and phase 10(i+1), with the response left at zero and
    // all flags cleared.
    const CalEntry_S entries[] = {{100, 3, 30}, {10, 2, 20}, {1, 1, 10}};
    CalibrationLUT t(entries, 3);
    ASSERT_EQ(t.records.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t[i].freq, std::pow(10.0, i));
        EXPECT_EQ(t[i].magnitude, i + 1.0);
        EXPECT_EQ(t[i].phase, 10.0 * (i + 1));
        EXPECT_EQ(t[i].response, std::complex<double>(0.0));
    }
    EXPECT_FALSE(t.inverted);
    EXPECT_FALSE(t.phaseInverted);
    EXPECT_EQ(t.sampleDelay, 0.0);
    EXPECT_EQ(t.sourceFlags, 0);
}

TEST(CalibrationLUT, AddRecordKeepsEveryTableSorted) {
    CalibrationLUT t = table({rec(10, 1, 0), rec(1000, 3, 0), rec(1, 0.5, 0)});
    t.addRecord(rec(100, 2, 0));
    // a table filled directly out of order is sorted by the next insertion
    CalibrationLUT direct;
    // Assigning records directly skips sorting. The following addRecord must sort the whole
    // vector, not just place the new record, for the checks below to pass.
    direct.records = {rec(1000, 3, 0), rec(1, 0.5, 0), rec(100, 2, 0)};
    direct.addRecord(rec(10, 1, 0));
    for (const CalibrationLUT* lut : {&t, &direct}) {
        ASSERT_EQ(lut->records.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(lut->records[i].freq, std::pow(10.0, static_cast<double>(i))) << i;
        // Index 2 is 100 Hz, so its magnitude of 2 shows that the record moved together with its
        // frequency.
        EXPECT_EQ(lut->records[2].magnitude, 2.0);
    }
}

TEST(CalibrationLUT, FindClosestFreqIdxBracketsAFrequency) {
    const CalibrationLUT t = table({rec(1, 1, 0), rec(10, 1, 0), rec(100, 1, 0)});
    struct Case {
        double f;
        bool fromLow;
        int expected;
    };
    // With records at 1, 10 and 100 Hz, fromLow gives the first record strictly above f; otherwise
    // it gives the last record strictly below f, clamped to the ends. So 10 Hz gives 2 from below
    // and 0 from above, and a frequency outside the table gives the nearest end. NaN compares
    // false, so it runs to index 2 from below and to 0 from above.
    const Case cases[] = {
        {5, true, 1},
        {5, false, 0},
        {10, true, 2},
        {10, false, 0},
        {0.5, true, 0},
        {0.5, false, 0},
        {500, true, 2},
        {500, false, 2},
        {50, true, 2},
        {50, false, 1},
        {1, true, 1},
        {100, false, 1},
        {std::nan(""), true, 2},
        {std::nan(""), false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.findClosestFreqIdx(c.f, c.fromLow), c.expected)
            << "f=" << c.f << " fromLow=" << c.fromLow;

    // An empty table has no index to give and returns -1. A single record is returned for either
    // direction.
    EXPECT_EQ(CalibrationLUT().findClosestFreqIdx(5, true), -1);
    const CalibrationLUT one = table({rec(10, 1, 0)});
    EXPECT_EQ(one.findClosestFreqIdx(1, true), 0);
    EXPECT_EQ(one.findClosestFreqIdx(100, false), 0);
}

TEST(CalibrationLUT, UnsortedTableIsReportedNotSearched) {
    CalibrationLUT t;
    // 10 follows 100, so the walk toward 50 Hz meets a descending pair, prints the message and
    // returns -1 instead of an index.
    t.records = {rec(1, 1, 0), rec(100, 1, 0), rec(10, 1, 0)};
    testing::internal::CaptureStdout();
    EXPECT_EQ(t.findClosestFreqIdx(50, true), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Cal records is not sorted from low frequency to high. Cannot find Closest FreqIdx. \n");
    // Only the pairs walked before the answer are checked.
    EXPECT_EQ(t.findClosestFreqIdx(0.5, true), 0);
}

TEST(CalibrationLUT, InvalidIndexGivesZeroRecordAndMessage) {
    CalibrationLUT t = table({rec(1, 2, 3), rec(10, 4, 5)});
    // -1 and 2 lie just outside a two-record table. Both print the message and hand back a
    // reference to a record of zeros.
    for (int i : {-1, 2}) {
        testing::internal::CaptureStdout();
        CALIBRATION_CALC& r = t[i];
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Invalid CalibrationLUT index! returning Empty CalibrationLUT\n");
        EXPECT_EQ(r.freq, 0.0);
        EXPECT_EQ(r.magnitude, 0.0);
        EXPECT_EQ(r.phase, 0.0);
        r.magnitude = 7; // a careless caller must not poison later look-ups
    }
    testing::internal::CaptureStdout();
    // After 7 was written through the returned reference, a later bad index still reads magnitude
    // 0, and the table itself gained no record.
    EXPECT_EQ(t[5].magnitude, 0.0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(t.records.size(), 2u);
}

TEST(CalibrationLUT, ProductWithItselfSquaresMagnitudesAndDoublesPhases) {
    // Squaring turns 2 into 4 and 100° into 200°, which must come back wrapped to -160° in (-180,
    // 180]. Likewise 170° doubles to 340° and comes back as -20°.
    const CalibrationLUT t = table({rec(1, 2, 100), rec(10, 0.5, -30), rec(100, 3, 170)});
    const CalibrationLUT p = t * t;
    ASSERT_EQ(p.records.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p.records[i].freq, t.records[i].freq);
        EXPECT_NEAR(p.records[i].magnitude, t.records[i].magnitude * t.records[i].magnitude, 1e-12);
        EXPECT_NEAR(phaseDiff(p.records[i].phase, 2 * t.records[i].phase), 0.0, 1e-9);
        EXPECT_GT(p.records[i].phase, -180.0);
        EXPECT_LE(p.records[i].phase, 180.0);
    }
}

TEST(CalibrationLUT, ProductLivesOnTheUnionOfGridsAndExtrapolates) {
    // b is exactly a power law in magnitude and linear in phase, so interpolating and
    // extrapolating it are exact: every product value is a(f) * b(f).
    auto bMag = [](double f) { return 2.0 * std::pow(f, 0.5); };
    auto bPh = [](double f) { return 0.4 * f - 10.0; };
    const CalibrationLUT a = table({rec(1, 1.5, 10), rec(10, 0.8, -20), rec(100, 0.1, 60)});
    const CalibrationLUT b = table({rec(5, bMag(5), bPh(5)), rec(50, bMag(50), bPh(50))});
    // a's values at 5 and 50 Hz: log-log magnitude and linear phase between its neighbours.
    auto aAt = [&](double f, int lo) {
        const auto& l = a.records[lo];
        const auto& h = a.records[lo + 1];
        const double t = (std::log10(f) - std::log10(l.freq)) / (std::log10(h.freq) - std::log10(l.freq));
        const double mag =
            std::pow(10.0, std::log10(l.magnitude) + t * (std::log10(h.magnitude) - std::log10(l.magnitude)));
        const double ph = l.phase + (f - l.freq) / (h.freq - l.freq) * (h.phase - l.phase);
        return polar(mag, ph);
    };
    // The product's grid is the union 1, 5, 10, 50, 100 Hz. At a's points b is extrapolated or
    // interpolated; at b's points a is interpolated within 1–10 Hz and 10–100 Hz.
    const std::pair<double, std::complex<double>> expected[] = {
        {1, polar(1.5, 10) * polar(bMag(1), bPh(1))},       {5, aAt(5, 0) * polar(bMag(5), bPh(5))},
        {10, polar(0.8, -20) * polar(bMag(10), bPh(10))},   {50, aAt(50, 1) * polar(bMag(50), bPh(50))},
        {100, polar(0.1, 60) * polar(bMag(100), bPh(100))},
    };
    // Both operand orders must give the same records.
    for (const CalibrationLUT& p : {a * b, b * a}) {
        ASSERT_EQ(p.records.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(p.records[i].freq, expected[i].first);
            EXPECT_NEAR(p.records[i].magnitude, std::abs(expected[i].second), 1e-12)
                << "f=" << expected[i].first;
            EXPECT_NEAR(phaseDiff(p.records[i].phase, std::arg(expected[i].second) * 180 / kPi), 0, 1e-9)
                << "f=" << expected[i].first;
        }
    }
}

TEST(CalibrationLUT, ProductOfEmptyDescendingOrSingleRecordTables) {
    const CalibrationLUT a = table({rec(1, 2, 10), rec(10, 4, 20)});
    // An empty table on either side, or a right table whose frequencies descend, yields an empty
    // product.
    EXPECT_TRUE((a * CalibrationLUT()).records.empty());
    EXPECT_TRUE((CalibrationLUT() * a).records.empty());
    CalibrationLUT descending;
    descending.records = {rec(10, 1, 0), rec(1, 1, 0)};
    EXPECT_TRUE((a * descending).records.empty());

    // A single record acts as a flat response.
    const CalibrationLUT flat = table({rec(3, 0.5, 90)});
    // At 1 Hz the product is 2 × 0.5 = 1 at 10° + 90° = 100°, and at 10 Hz it is 4 × 0.5 = 2 at
    // 110°. The flat record's 3 Hz joins the grid as index 1.
    const CalibrationLUT p = a * flat;
    ASSERT_EQ(p.records.size(), 3u);
    EXPECT_NEAR(p.records[0].magnitude, 1.0, 1e-12);
    EXPECT_NEAR(p.records[0].phase, 100.0, 1e-9);
    EXPECT_NEAR(p.records[2].magnitude, 2.0, 1e-12);
    EXPECT_NEAR(p.records[2].phase, 110.0, 1e-9);
    EXPECT_EQ(p.records[1].freq, 3.0);
}

TEST(CalibrationLUT, ProductResetsFlagsOfTheLeftTable) {
    CalibrationLUT a = table({rec(1, 2, 10), rec(10, 4, 20)});
    a.inverted = true;
    a.sourceFlags = 11;
    a.sampleDelay = 0.5;
    // *= multiplies in place and returns the table, which is copied here. It clears the left
    // table's inverted flag, sourceFlags and sampleDelay, and record 1 becomes 4 × 4 = 16.
    const CalibrationLUT copy = (a *= a);
    EXPECT_FALSE(a.inverted);
    EXPECT_EQ(a.sourceFlags, 0);
    EXPECT_EQ(a.sampleDelay, 0.0);
    EXPECT_NEAR(a.records[1].magnitude, 16.0, 1e-12);
    EXPECT_EQ(copy.records.size(), a.records.size());
}

TEST(CalibrationLUT, PhasesAcross180InterpolateThrough180) {
    // 170° at 10 Hz and -170° at 20 Hz are 20° apart the short way. Going through 180° puts 15 Hz
    // at 180° and 12.5 Hz at 170 + 0.25 × 20 = 175°, where a plain linear mean would give 0° and
    // 85°.
    const CalibrationLUT src = table({rec(10, 1, 170), rec(20, 1, -170)});
    // table() sorts these records, so index 0 is 12.5 Hz and index 1 is 15 Hz.
    const CalibrationLUT at = table({rec(15, 1, 0), rec(12.5, 1, 0)});
    const std::complex<double> mid = CalibrationLUT::getInterpolatedResponse(at, 1, src, 1);
    EXPECT_NEAR(std::abs(std::arg(mid)), kPi, 1e-12);
    const std::complex<double> quarter = CalibrationLUT::getInterpolatedResponse(at, 0, src, 1);
    EXPECT_NEAR(std::arg(quarter) * 180 / kPi, 175.0, 1e-9);
}

TEST(CalibrationLUT, ZeroMagnitudeInterpolatesToAFiniteValue) {
    // log10(0) is minus infinity, so log-log interpolation can't use this endpoint. The expected
    // 1.0 at 15 Hz is the linear midpoint of 0 and 2, and the result must be neither NaN nor
    // infinite.
    const CalibrationLUT src = table({rec(10, 0, 0), rec(20, 2, 0)});
    const CalibrationLUT at = table({rec(15, 1, 0)});
    const std::complex<double> v = CalibrationLUT::getInterpolatedResponse(at, 0, src, 1);
    EXPECT_TRUE(std::isfinite(v.real()));
    EXPECT_NEAR(std::abs(v), 1.0, 1e-12);
}

TEST(CalibrationLUT, InverseTwiceRestoresTheTable) {
    CalibrationLUT t = table({rec(1, 2, 30), rec(10, 0.25, -120), rec(100, 0, 45), rec(1000, 4, 180)});
    const CalibrationLUT original = t;
    // Inversion takes the reciprocal magnitude and negates the phase, so 2 at 30° becomes 0.5 at
    // -30°. The zero magnitude at 100 Hz stays 0 rather than becoming infinite.
    t.toInverse();
    EXPECT_TRUE(t.inverted);
    EXPECT_NEAR(t.records[0].magnitude, 0.5, 1e-15);
    EXPECT_NEAR(t.records[0].phase, -30, 1e-12);
    EXPECT_EQ(t.records[2].magnitude, 0.0);
    t.toInverse();
    EXPECT_FALSE(t.inverted);
    // Phase is only compared where the magnitude is nonzero. It must return within a whole turn of
    // the original and inside (-180, 180], so the 180° record may not come back as -180°.
    for (size_t i = 0; i < t.records.size(); ++i) {
        EXPECT_NEAR(t.records[i].magnitude, original.records[i].magnitude, 1e-14);
        if (original.records[i].magnitude != 0) {
            EXPECT_NEAR(phaseDiff(t.records[i].phase, original.records[i].phase), 0, 1e-9);
            EXPECT_GT(t.records[i].phase, -180.0);
            EXPECT_LE(t.records[i].phase, 180.0);
        }
    }
}

TEST(CalibrationLUT, PhaseCorrections) {
    CalibrationLUT t = table({rec(1, 1, 190), rec(10, 1, -180), rec(100, 1, 45)});
    // Brings phases into a range that starts at -180: 190 becomes -170, while -180 itself is kept,
    // so the lower bound is inclusive.
    t.unwrapPhases(-180);
    EXPECT_DOUBLE_EQ(t.records[0].phase, -170);
    EXPECT_DOUBLE_EQ(t.records[1].phase, -180);
    EXPECT_DOUBLE_EQ(t.records[2].phase, 45);

    // Shifting adds 10° to every record and inverting negates them, leaving 160, 170 and -55 and
    // setting phaseInverted.
    t.shiftPhases(10);
    EXPECT_DOUBLE_EQ(t.records[2].phase, 55);
    t.invertPhase();
    EXPECT_DOUBLE_EQ(t.records[2].phase, -55);
    EXPECT_TRUE(t.phaseInverted);

    // Two samples at 1000 Hz delay the signal 2 ms: 0.72 degrees at 1 Hz, 72 at 100 Hz.
    t.correctDigitalSampleDelay(2, 1000);
    // Calls accumulate. One more sample adds 360 × f × 0.001 degrees, so the totals are 1.08° at 1
    // Hz and 108° at 100 Hz, and sampleDelay sums to 3 ms.
    t.correctDigitalSampleDelay(1, 1000);
    EXPECT_NEAR(t.records[0].phase, 160 + 1.08, 1e-12);
    EXPECT_NEAR(t.records[2].phase, -55 + 108, 1e-12);
    EXPECT_NEAR(t.sampleDelay, 0.003, 1e-15);
}
