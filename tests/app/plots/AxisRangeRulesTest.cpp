// Range limits, ladder snapping and key selection, checked without a plot.
#include "PlotTestSupport.h"

#include "plots/AxisRangeRules.h"

#include <cmath>
#include <limits>

namespace {
// The ladder's first and last values become the range start and end, so values must not be empty:
// first() on an empty QList is not allowed.
VTPlotDataTypeProp entry(const QList<double>& values) {
    VTPlotDataTypeProp prop;
    prop.values = values;
    prop.rangeStart = values.first();
    prop.rangeEnd = values.last();
    return prop;
}

// decadeLadder(11, -12) runs downwards from 1e11 to 1e-12, 24 rungs, so rangeStart is 1e11 and
// rangeEnd 1e-12.
const VTPlotDataTypeProp kAmplitude = entry(AxisRangeRules::decadeLadder(11, -12));
// The frequency ladder runs upwards from 1e-6 to 1e5.
const VTPlotDataTypeProp kFrequencyAscending = entry(AxisRangeRules::decadeLadder(-6, 5));
// Index limits are 1000 down to 0, written as the entry's two values.
const VTPlotDataTypeProp kIndex = entry({1000, 0});
const VTPlotDataTypeProp kPhaseDegrees = entry({200, -200});
const VTPlotDataTypeProp kPhaseRadians = entry({3.5, -3.5});
// Default-constructed, with no ladder and no range set; used for the case that must leave its
// range alone.
const VTPlotDataTypeProp kNoEntry;

::testing::AssertionResult rangeNear(const QCPRange& expected, const QCPRange& got) {
    // The tolerance is relative to the larger expected bound, so ranges near 1e-12 and near 1e11
    // are compared with the same precision; an expected 0..0 would need an exact match.
    const double tolerance = 1e-9 * qMax(std::abs(expected.upper), std::abs(expected.lower));
    if (std::abs(expected.lower - got.lower) <= tolerance &&
        std::abs(expected.upper - got.upper) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected.lower << ".." << expected.upper << " got "
                                         << got.lower << ".." << got.upper << " tolerance " << tolerance;
}
} // namespace

TEST(AxisRangeRulesTest, LimitsKeepEachTypeInsideItsRange) {
    struct Case {
        const char* what;
        VTPlotDataType type;
        // A reference into the file-level constants, which outlive the case array.
        const VTPlotDataTypeProp& prop;
        bool log;
        // Worked cases: index -10..90 moves up 10 keeping its width 100, 950..1100 moves down 100
        // to 850..1000, and -100..2000 is wider than 1000 so it becomes 0..1000; amplitude 5..50
        // lies within one decade and is widened to the rungs 1 and 100.
        QCPRange in, out;
    } cases[] = {
        {"index dragged below 0 shifts in keeping its width", Index, kIndex, false, {-10, 90}, {0, 100}},
        {"index dragged wholly below 0 lands inside at once", Index, kIndex, false, {-300, -200}, {0, 100}},
        {"index above the upper limit", Index, kIndex, false, {950, 1100}, {850, 1000}},
        {"index wider than its limits", Index, kIndex, false, {-100, 2000}, {0, 1000}},
        {"phase fitted to its data stays", Phase, kPhaseDegrees, false, {-20, 30}, {-20, 30}},
        {"phase dragged past its limit shifts in", Phase, kPhaseDegrees, false, {150, 250}, {100, 200}},
        {"phase wider than its limits shows them (radians)",
         Phase,
         kPhaseRadians,
         false,
         {-200, 200},
         {-3.5, 3.5}},
        {"one decade is widened to the neighbouring rungs",
         AmplitudeOhmM,
         kAmplitude,
         true,
         {5, 50},
         {1, 100}},
        {"a range over several rungs stays", AmplitudeOhmM, kAmplitude, true, {2, 250}, {2, 250}},
        {"snapped full view gets its lower rung", AmplitudeOhmM, kAmplitude, true, {100, 1000}, {10, 1000}},
        {"below the smallest rung shifts up keeping decades",
         AmplitudeOhmM,
         kAmplitude,
         true,
         {1e-14, 1e-13},
         {1e-12, 1e-11}},
        {"ascending frequency always shows its whole ladder",
         FrequencyAscending,
         kFrequencyAscending,
         true,
         {1, 10},
         {1e-6, 1e5}},
        {"a type whose limits were never set keeps its range", LinearY, kNoEntry, false, {-5, 5}, {-5, 5}},
    };
    for (const Case& c : cases) {
        const AxisRangeRules::Limited limited = AxisRangeRules::limitRange(c.in, c.type, c.prop, c.log);
        // Whenever the returned range is not valid per QCPRange::validRange the input is compared
        // instead, so a case expecting its range unchanged passes whichever way limitRange reports
        // that.
        const QCPRange got = QCPRange::validRange(limited.range) ? limited.range : c.in;
        EXPECT_TRUE(rangeNear(c.out, got)) << c.what;
    }
}

TEST(AxisRangeRulesTest, IndexInsideItsLimitsGetsATickStepOfAFifthOfItsWidth) {
    struct Case {
        QCPRange range;
        int step;
    } cases[] = {{{0, 100}, 20}, {{10, 15}, 1}, {{0, 7}, 1}, {{0, 12}, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(AxisRangeRules::limitRange(c.range, Index, kIndex, false).tickStep, c.step)
            << c.range.lower << ".." << c.range.upper;
    // -10..90 has to be moved inside the limits first, and then no step is given.
    EXPECT_EQ(AxisRangeRules::limitRange({-10, 90}, Index, kIndex, false).tickStep, 0);
}

TEST(AxisRangeRulesTest, SnappingMovesBoundsToTheLadder) {
    struct Case {
        QCPRange in;
        bool expand;
        QCPRange out;
    } cases[] = {
        {{2, 250}, true, {1, 1000}},   // outwards to whole decades
        {{2, 250}, false, {1, 100}},   // each bound to the nearer decade, switching at log10(2)
        {{4, 350}, false, {10, 1000}}, // 4 is above 0.30103 * 10, 350 above 0.30103 * 1000
        {{20, 50}, true, {100, 1000}}, // one rung only: widened upwards
        {{1e-13, 1e12}, true, {1e-12, 1e11}},
    };
    // In the non-expanding cases each bound goes to the decade nearer in log terms, so 2 goes down
    // to 1 because log10(2) is below 0.5 of a decade, while 4 goes up to 10.
    for (const Case& c : cases)
        EXPECT_TRUE(rangeNear(c.out, AxisRangeRules::snapToLadder(c.in, kAmplitude.values, c.expand)))
            << c.in.lower << ".." << c.in.upper << (c.expand ? " expand" : "");

    // Even without expanding, the ascending frequency ladder yields its whole extent, 1e-6..1e5,
    // matching the limit case for that type.
    EXPECT_TRUE(
        rangeNear({1e-6, 1e5}, AxisRangeRules::snapToLadder({1, 10}, kFrequencyAscending.values, false)));
    // No snapping for a linear phase, for a non-logarithmic amplitude axis or for an empty ladder.
    EXPECT_FALSE(AxisRangeRules::snaps(Phase, true, kPhaseDegrees.values));
    EXPECT_FALSE(AxisRangeRules::snaps(AmplitudeOhmM, false, kAmplitude.values));
    EXPECT_FALSE(AxisRangeRules::snaps(AmplitudeOhmM, true, {}));
}

TEST(AxisRangeRulesTest, ValueAtKeyInterpolatesAndHoldsTheEnds) {
    const QVector<double> keys = {0, 10, 20};
    const QVector<double> values = {1, 5, -5};
    // Linear interpolation: 2.5 is a quarter of the way from key 0 (value 1) to key 10 (value 5),
    // giving 1 + 0.25 * 4 = 2; 15 is halfway from 5 to -5, giving 0.
    EXPECT_DOUBLE_EQ(AxisRangeRules::valueAtKey(keys, values, 2.5), 2.0);
    EXPECT_DOUBLE_EQ(AxisRangeRules::valueAtKey(keys, values, 15), 0.0);
    EXPECT_DOUBLE_EQ(AxisRangeRules::valueAtKey(keys, values, 10), 5.0);
    // Keys outside the data take the nearest end value, and empty input gives 0.
    EXPECT_DOUBLE_EQ(AxisRangeRules::valueAtKey(keys, values, -3), 1.0);
    EXPECT_DOUBLE_EQ(AxisRangeRules::valueAtKey(keys, values, 99), -5.0);
    EXPECT_DOUBLE_EQ(AxisRangeRules::valueAtKey({}, {}, 1), 0.0);
}

TEST(AxisRangeRulesTest, DecadeLadderRunsInTheGivenDirection) {
    // The ladder runs from 10^first to 10^last in whole decades, both ends included, in either
    // direction; equal ends give one rung.
    EXPECT_EQ(AxisRangeRules::decadeLadder(1, -1), QList<double>({10, 1, 0.1}));
    EXPECT_EQ(AxisRangeRules::decadeLadder(-1, 1), QList<double>({0.1, 1, 10}));
    EXPECT_EQ(AxisRangeRules::decadeLadder(3, 3), QList<double>({1000}));
}

// Full view snaps 20..50 to 100..1000; the limit step before the replot then makes it 10..1000.
TEST(AxisRangeRulesTest, FullViewThenLimitGivesThreeDecades) {
    const QCPRange snapped = AxisRangeRules::snapToLadder({20, 50}, kAmplitude.values, true);
    EXPECT_TRUE(rangeNear({100, 1000}, snapped));
    // 100..1000 spans only one rung, so the limit step adds the rung below, giving 10..1000.
    EXPECT_TRUE(
        rangeNear({10, 1000}, AxisRangeRules::limitRange(snapped, AmplitudeOhmM, kAmplitude, true).range));
}

TEST(AxisRangeRulesTest, ShiftAndWrapStaysWithinHalfAPeriod) {
    // The shifted value is wrapped into one period: -135 - 180 = -315 becomes 45, and 45 + 180 =
    // 225 becomes -135.
    EXPECT_DOUBLE_EQ(AxisRangeRules::shiftAndWrap(-135, -180, false), 45);
    EXPECT_DOUBLE_EQ(AxisRangeRules::shiftAndWrap(90, -180, false), -90);
    EXPECT_DOUBLE_EQ(AxisRangeRules::shiftAndWrap(45, 180, false), -135);
    // The shift is given in degrees also for radians: pi/2 moved by -180 degrees gives -pi/2.
    EXPECT_DOUBLE_EQ(AxisRangeRules::shiftAndWrap(M_PI / 2, -180, true), -M_PI / 2);
}

TEST(AxisRangeRulesTest, ClickedKeyDependsOnAxisDirection) {
    // Not reversed, x maps to the smallest key at or above it (12 gives 20, 35 gives -1);
    // reversed, the nearer key wins, a tie goes up, and x below the first key gives -1.
    const QVector<double> keys{10, 20, 30};
    struct Case {
        double x;
        bool reversed;
        double key;
    } cases[] = {
        {12, false, 20}, {12, true, 10},
        {17, true, 20},  {15, true, 20}, // a tie goes to the key at or above x
        {35, false, -1}, {35, true, 30},
        {5, true, -1},   {5, false, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AxisRangeRules::closestKey(keys, c.x, c.reversed), c.key)
            << c.x << (c.reversed ? " reversed" : "");
}

TEST(AxisRangeRulesTest, KeyStepsWrapAround) {
    const QVector<double> keys{1, 2, 3};
    const double none = std::numeric_limits<double>::infinity();
    struct Case {
        double selected;
        int next, prev;
    } cases[] = {{none, 2, 0}, {3, 1, 0}, {1, 2, 1}, {2, 0, 2}, {5, 2, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(AxisRangeRules::nextKeyIndex(keys, c.selected), c.next) << c.selected;
        EXPECT_EQ(AxisRangeRules::prevKeyIndex(keys, c.selected), c.prev) << c.selected;
    }
    // Empty keys give -1, not an index.
    EXPECT_EQ(AxisRangeRules::nextKeyIndex({}, none), -1);
}

// A fitted range keeps every point off the frame, also points that sit exactly on a decade.
TEST(AxisRangeRulesTest, DataOnTheRangeLimitsGetAMargin) {
    struct Case {
        const char* what;
        QCPRange data;
        bool log;
        QCPRange out;
    } cases[] = {
        {"linear: a twentieth of the width on each side", {-100, 100}, false, {-110, 110}},
        {"linear: one value", {50, 50}, false, {47.5, 52.5}},
        {"linear: one value at zero", {0, 0}, false, {-1, 1}},
        {"log: a twentieth of the decades", {1, 1e4}, true, {std::pow(10, -0.2), std::pow(10, 4.2)}},
        {"log: one value", {100, 100}, true, {100 / std::pow(10, 0.05), 100 * std::pow(10, 0.05)}},
        {"log: a bound at 0 cannot widen", {0, 10}, true, {0, 10}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(rangeNear(c.out, AxisRangeRules::withMargin(c.data, c.log))) << c.what;

    // Amplitudes from exactly 100 to 1000 ohm-m: snapped outwards they get a decade on each side,
    // where before the points lay on both frames.
    const QCPRange fitted =
        AxisRangeRules::snapToLadder(AxisRangeRules::withMargin({100, 1000}, true), kAmplitude.values, true);
    EXPECT_TRUE(rangeNear({10, 10000}, fitted));
    // The frequency ladder is passed descending, 1e5 down to 1e-6; 1..1000 with its margin becomes
    // 10^-0.15..10^3.15 and snaps out to 0.1..1e4.
    const QCPRange frequencies = AxisRangeRules::snapToLadder(AxisRangeRules::withMargin({1, 1000}, true),
                                                              AxisRangeRules::decadeLadder(5, -6), true);
    EXPECT_TRUE(rangeNear({0.1, 1e4}, frequencies));
}

// Tick labels stand at least 1.2 label heights apart; a narrow phase range gets finer steps but
// never more than eight ticks, and the whole circle keeps 60 degrees.
TEST(AxisRangeRulesTest, TickStepsKeepLabelsApart) {
    struct Case {
        bool radians;
        double span;
        int axisHeight;
        double step;
    } phases[] = {
        {false, 400, 400, 60}, {false, 400, 60, 180}, {false, 110, 300, 15},
        {false, 110, 100, 30}, {false, 250, 300, 60}, {true, 2, 300, 0.25},
        {false, 6, 300, 1},    {false, 6, 60, 2},     {true, 0.12, 300, 0.02},
    };
    // With a label height of 14, labels need 16.8 px: 400 degrees on 60 px with step 60 leave
    // about 9 px per interval, too little, so step 180 gives about 27 px; 110 degrees on 300 px
    // would fit step 10, but that needs 12 ticks, so step 15 is expected.
    for (const Case& c : phases)
        EXPECT_EQ(AxisRangeRules::phaseTickStep(c.radians, c.span, c.axisHeight, 14), c.step)
            << c.span << " over " << c.axisHeight << " px";
    // 1.15 on 60 px: step 0.2 leaves about 10 px per interval, so 0.5 is expected, giving about 26
    // px.
    EXPECT_EQ(AxisRangeRules::ratioTickStep(1.15, 300, 14), 0.2);
    EXPECT_EQ(AxisRangeRules::ratioTickStep(1.15, 60, 14), 0.5);
    EXPECT_EQ(AxisRangeRules::ratioTickStep(1.15, 20, 14), 1.0);
}

// A near-constant curve keeps a span that fits its quantity, and the fitted range ends on ticks:
// a phase from 45.000 to 45.017 degrees was drawn over 0.017 degrees with the one tick "45".
TEST(AxisRangeRulesTest, NearConstantValuesKeepALeastSpanEndingOnTicks) {
    struct Span {
        const char* what;
        VTPlotDataType type;
        bool radians;
        QCPRange data;
        double least;
    } spans[] = {
        {"phase in degrees", Phase, false, {45.0, 45.017}, 5.0},
        {"phase in radians", Phase, true, {0.785, 0.7853}, 0.1},
        {"linear value: a tenth of its magnitude", LinearY, false, {-10.0, 9.99}, 1.0},
        {"linear value at 0", LinearY, false, {0.0, 0.0}, 2.0},
        {"logarithmic types keep decades through their ladder", AmplitudeOhmM, false, {100, 100.1}, 0.0},
    };
    // The linear least span is a tenth of the larger magnitude: -10..9.99 gives 1.0, and a range
    // at 0 falls back to 2.0; logarithmic types get 0 here.
    for (const Span& c : spans)
        EXPECT_DOUBLE_EQ(AxisRangeRules::leastSpan(c.type, c.radians, c.data), c.least) << c.what;

    struct Fit {
        const char* what;
        QCPRange in;
        double least, step;
        QCPRange out;
    } fits[] = {
        {"a flat phase: widened about its centre, then out to whole degrees",
         {44.99, 45.027},
         5.0,
         1.0,
         {42, 48}},
        {"a wide range keeps its span", {10, 70}, 5.0, 15.0, {0, 75}},
        {"ends already on ticks stay", {-2, 4}, 1.0, 2.0, {-2, 4}},
        {"a bound a rounding error past a tick stays on it", {0.1 * 3, 1.2}, 0.0, 0.1, {0.3, 1.2}},
        {"no step: only the least span", {9.999, 10.001}, 1.0, 0.0, {9.5, 10.5}},
    };
    // Worked case: 44.99..45.027 is centred at 45.0085 and widened to 5, giving 42.5085..47.5085,
    // then pushed out to whole degrees, 42..48; with step 0 the 1.0 least span about 10 gives
    // 9.5..10.5 unchanged.
    for (const Fit& c : fits)
        EXPECT_TRUE(rangeNear(
            c.out, AxisRangeRules::toWholeSteps(AxisRangeRules::withLeastSpan(c.in, c.least), c.step)))
            << c.what;
}

// A fitted phase range settles on the ticks of the step its own span takes, so both ends are
// labelled, however low the panel: a flat 60 degrees on a 50 px panel stopped at 30..90 with the
// one tick "60".
TEST(AxisRangeRulesTest, FittedPhaseEndsOnTicksOfItsOwnStep) {
    constexpr int kLabelHeight = 21;
    for (bool radians : {false, true})
        for (double degrees : {-170.0, -60.0, 0.0, 30.0, 45.0, 60.0, 89.0})
            for (int height : {33, 50, 60, 100, 183, 400}) {
                const double centre = radians ? degrees * M_PI / 180.0 : degrees;
                // A single value is widened to the phase least span, 5 degrees or 0.1 radian,
                // before fitting.
                const QCPRange flat = AxisRangeRules::withLeastSpan({centre, centre}, radians ? 0.1 : 5.0);
                // onTicks gets a function from a span to a step, so the step can change as the
                // range is widened; the check uses the step of the fitted span itself.
                const auto stepFor = [&](double span) {
                    return AxisRangeRules::phaseTickStep(radians, span, height, kLabelHeight);
                };
                const QCPRange fitted = AxisRangeRules::onTicks(flat, stepFor);
                const double step = stepFor(fitted.size());
                const auto onTick = [step](double v) {
                    // A value counts as on a tick when v / step lies within 1e-6 of a whole
                    // number.
                    return std::abs(v / step - std::round(v / step)) < 1e-6;
                };
                EXPECT_TRUE(onTick(fitted.lower) && onTick(fitted.upper))
                    << centre << (radians ? " rad" : " deg") << " over " << height << " px: " << fitted.lower
                    << ".." << fitted.upper << " with step " << step;
            }
}

// A low time-series panel labels both ends of the range it shows, without widening it: a round
// value half a label inside each end, and round steps between where they stand clear of them.
TEST(AxisRangeRulesTest, EndLabelledTicksStayInsideTheRangeAndApart) {
    struct Case {
        const char* what;
        QCPRange range;
        int axisHeight;
        QVector<double> ticks;
    } cases[] = {
        {"a channel without signal on a low panel", {-1, 1}, 50, {-0.6, 0.6}},
        {"the demo's electric channel", {-0.0265, 0.0301}, 80, {-0.018, 0.022}},
        {"a tall axis: steps between the ends", {0, 10}, 400, {0.5, 2, 3, 4, 5, 6, 7, 8, 9.5}},
        {"zero between the ends", {-1, 1}, 200, {-0.9, -0.5, 0, 0.5, 0.9}},
        {"too low for two labels: the round steps alone", {-1, 1}, 30, {0}},
        {"no span", {3, 3}, 100, {}},
        {"no height", {0, 1}, 0, {}},
        {"a narrow range far from 0: left to the plain ticker, not counted forever",
         {1e12, 1e12 + 1e-6},
         100,
         {}},
    };
    for (const Case& c : cases) {
        // The last argument is the label height, 20 px.
        const QVector<double> ticks = AxisRangeRules::endLabelledTicks(c.range, c.axisHeight, 20);
        // Worked cases: -1..1 on 50 px gets only two ticks, 0.6 in from each end, while on 30 px
        // only 0 remains; no span, no height or a range too narrow for its magnitude give no
        // ticks.
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.what;
        for (int i = 0; i < ticks.size(); ++i) {
            // The tolerance scales with the range size, so the 1e-6 wide range still compares
            // exactly enough.
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9 * c.range.size()) << c.what;
            // A tick of negative zero would print as "-0", so it must be plain zero.
            EXPECT_FALSE(std::signbit(ticks[i]) && ticks[i] == 0.0) << c.what << ": a label \"-0\"";
        }
    }
}
