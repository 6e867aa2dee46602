// Mask evaluation: one keep decision per cross-power segment from the group's magnitude/phase
// ranges, time ranges and robust flags, checked against a plain reference.
#include "MaskFixtures.h"

#include "sites/CrosspowerEditorUtils.h"
#include "sites/VTMask.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {
// Site text shared by the VTMask instances in this file.
const QString site = "{eval}";

// Results of known impedances at 1 Hz: rho = 0.2 / f * |Z|^2, phase = atan2.
MTOutParams result(std::complex<double> zxy, std::complex<double> zyx, std::complex<double> tzx = {0, 0},
                   std::complex<double> tzy = {0, 0}) {
    // std::norm is |Z|^2, so 10+10i gives 0.2 * 200 = 40. The tipper defaults to zero.
    MTOutParams r;
    r.tensor.zxy = zxy;
    r.tensor.zyx = zyx;
    r.tensor.rhoXY = 0.2 * std::norm(zxy);
    r.tensor.rhoYX = 0.2 * std::norm(zyx);
    r.tensor.phsXY = std::arg(zxy);
    r.tensor.phsYX = std::arg(zyx);
    r.tipper.tzx = tzx;
    r.tipper.tzy = tzy;
    return r;
}

// Takes phases in degrees and stores radians; empty=false makes the range take part in evaluation.
MPMaskRange range(double min, double max, double startDeg, double endDeg) {
    MPMaskRange r;
    r.magMin = min;
    r.magMax = max;
    r.phaseStart = startDeg * M_PI / 180;
    r.phaseEnd = endDeg * M_PI / 180;
    r.empty = false;
    return r;
}

// When no times are given, segment i gets time i. The xy and yx opacity outputs are discarded.
std::vector<bool> evaluate(const FreqMaskData& masks, const std::vector<MTOutParams>& results, OutputMode mode,
                           QVector<double> times = {}) {
    if (times.isEmpty())
        for (size_t i = 0; i < results.size(); ++i)
            times.append(double(i));
    QVector<double> xy, yx;
    std::vector<bool> keep;
    VTMask::evaluateSegments(masks, times, results, mode, xy, yx, keep);
    return keep;
}

// ORV_SEED overrides the fixed default seed, which keeps reruns repeatable. A non-numeric value
// makes atoi return 0.
int seedFromEnvironment() {
    const char* s = std::getenv("ORV_SEED");
    return s ? std::atoi(s) : 20240521;
}
} // namespace

TEST(MaskEvaluation, KnownImpedancesAgainstMagnitudeAndPhaseRanges) {
    const std::complex<double> z(10, 10); // rho 40, phase 45 degrees, |Z| 14.142
    ASSERT_NEAR(result(z, z).tensor.rhoXY, 40.0, 1e-12);
    struct Case {
        const char* name;
        MPMaskRange xy;
        OutputMode mode;
        MTOutParams r;
        bool kept;
    };
    // A start greater than the end wraps through ±180, so 170..-170 keeps 175 and -175 but masks
    // 0. A negative limit is open on that side. Tipper mode compares |0.3+0.4i| = 0.5 as the
    // magnitude but still uses the 45-degree impedance phase, so 50..90 masks it. The unknown mode
    // 7 compares rho 40.
    const std::vector<Case> cases{
        {"rho 40 within 30..50", range(30, 50, -180, 180), OutputResistivity, result(z, z), true},
        {"|Z| 14.1 outside 30..50", range(30, 50, -180, 180), OutputImpedance, result(z, z), false},
        {"|Z| within 14..15", range(14, 15, -180, 180), OutputImpedance, result(z, z), true},
        {"tipper |Tzx| 0.5 within 0.4..0.6", range(0.4, 0.6, 0, 90), OutputTipper, result(z, z, {0.3, 0.4}), true},
        {"tipper mode still tests the impedance phase", range(0.4, 0.6, 50, 90), OutputTipper,
         result(z, z, {0.3, 0.4}), false},
        {"wrap keeps 175", range(1, 100, 170, -170), OutputResistivity, result(std::polar(3.0, 175 * M_PI / 180), z),
         true},
        {"wrap keeps -175", range(1, 100, 170, -170), OutputResistivity,
         result(std::polar(3.0, -175 * M_PI / 180), z), true},
        {"wrap masks 0", range(1, 100, 170, -170), OutputResistivity, result({3.0, 0.0}, z), false},
        {"equal magnitude limits pass nothing", range(40, 40, -180, 180), OutputResistivity, result(z, z), false},
        {"equal phase limits pass nothing", range(1, 100, 45, 45), OutputResistivity, result(z, z), false},
        {"negative maximum is open", range(30, -1, -180, 180), OutputResistivity, result(z, z), true},
        {"negative minimum is open", range(-1, 41, -180, 180), OutputResistivity, result(z, z), true},
        {"unsupported mode tests resistivity", range(30, 50, -180, 180), OutputMode(7), result(z, z), true},
    };
    for (const Case& c : cases) {
        // Only the XY range is set; the kept cases show that the other defaults mask nothing.
        FreqMaskData masks;
        masks.mpXY = c.xy;
        EXPECT_EQ(evaluate(masks, {c.r}, c.mode), std::vector<bool>{c.kept}) << c.name;
    }
    // Both limits are open, yet a negative magnitude still fails.
    MPMaskRange open = range(-1, -1, -180, 180);
    EXPECT_FALSE(CrosspowerEditorUtils::radiusIsInRange(-0.5, open)); // a negative magnitude never passes
}

TEST(MaskEvaluation, TimeRangesAreInclusiveAndRobustVectorsOfAnotherLengthAreIgnored) {
    // All six results are identical, so only the time ranges decide.
    const std::vector<MTOutParams> results(6, result({10, 10}, {10, 10}));
    const QVector<double> times{99, 100, 150.7, 200, 201, 300};
    FreqMaskData masks;
    masks.timeXY = {{0, 100, 200}};
    // The range 100..200 is inclusive and masks 100, 150.7 and 200, but keeps 99, 201 and 300.
    EXPECT_EQ(evaluate(masks, results, OutputResistivity, times),
              (std::vector<bool>{true, false, false, false, true, true}));
    masks.timeXY = {{0, 250, 260}, {0, 100, 101}}; // sorted by start: the later range is not looked at
    EXPECT_EQ(evaluate(masks, results, OutputResistivity, times), std::vector<bool>(6, true));

    FreqMaskData robust;
    // A robust vector as long as the results is used as the keep decision directly.
    robust.robust = {true, false, true, true, false, true};
    EXPECT_EQ(evaluate(robust, results, OutputResistivity), robust.robust);
    robust.robust.pop_back();
    // With 5 flags for 6 results, the robust vector is ignored and everything is kept.
    EXPECT_EQ(evaluate(robust, results, OutputResistivity), std::vector<bool>(6, true));
}

TEST(MaskEvaluation, SeededRandomSegmentsMatchABruteForceReference) {
    const int seed = seedFromEnvironment();
    // A failure prints the seed, and setting ORV_SEED to it replays the same rounds.
    SCOPED_TRACE(testing::Message() << "ORV_SEED=" << seed);
    std::mt19937 gen{unsigned(seed)};
    std::uniform_real_distribution<double> u(-1, 1);
    for (int round = 0; round < 20; ++round) {
        // Each round has between 1 and 300 segments.
        const int n = 1 + int(gen() % 300);
        std::vector<MTOutParams> results;
        QVector<double> times;
        for (int i = 0; i < n; ++i) {
            results.push_back(result({20 * u(gen), 20 * u(gen)}, {20 * u(gen), 20 * u(gen)}, {u(gen), u(gen)},
                                     {u(gen), u(gen)}));
            // Segment i's time lies within 1000 + 10i to 1000 + 10i + 5.
            times.append(1000 + i * 10 + 5 * std::abs(u(gen)));
        }
        FreqMaskData m;
        // Random phase ends mean that rounds where the start exceeds the end exercise the wrapped
        // range.
        m.mpXY = range(5 + 20 * std::abs(u(gen)), 80 + 50 * std::abs(u(gen)), 180 * u(gen), 180 * u(gen));
        // The YX minimum is open, so only its maximum and phase limit.
        m.mpYX = range(-1, 60 + 50 * std::abs(u(gen)), -180, 180 * std::abs(u(gen)));
        // The range starts on a segment's base time and covers that segment and the next two. It
        // reaches a fourth only when that segment's truncated time equals start + 30.
        const quint64 start = 1000 + 10 * (gen() % unsigned(n));
        m.timeXY = {TimeMaskRange{0, start, start + 30}};
        m.timeYX = {{1, 1100, 1200}, {1, 2000, 2100}};
        for (int i = 0; i < n; ++i)
            m.robust.push_back(gen() % 5 != 0);
        // Picks one of modes 0, 1 and 2.
        const OutputMode mode = OutputMode(gen() % 3);
        // A negative bound is open. Each bound is widened by 0.01% so values lying at a limit
        // count as inside.
        auto inside = [](double v, double lo, double hi) { return (lo < 0 || v >= lo * 0.9999) && (hi < 0 || v <= hi * 1.0001); };
        auto phaseIn = [](double a, const MPMaskRange& r) {
            // The phase bounds are widened outward by the same ratio, with the sign of each bound
            // choosing the factor.
            const double s = r.phaseStart * (r.phaseStart > 0 ? 0.9999 : 1.0001);
            const double e = r.phaseEnd * (r.phaseEnd > 0 ? 1.0001 : 0.9999);
            // A start greater than the widened end means the range wraps through ±180.
            return r.phaseStart > e ? (a <= e || a >= s) : (a >= s && a <= e);
        };
        // Resistivity is the fallback for any mode other than impedance or tipper.
        auto magnitude = [mode](const MTOutParams& r, bool xy) {
            if (mode == OutputImpedance)
                return std::abs(xy ? r.tensor.zxy : r.tensor.zyx);
            if (mode == OutputTipper)
                return std::abs(xy ? r.tipper.tzx : r.tipper.tzy);
            return xy ? r.tensor.rhoXY : r.tensor.rhoYX;
        };
        // Time ranges are inclusive at both ends.
        auto excluded = [](quint64 t, const QList<TimeMaskRange>& list) {
            for (const auto& r : list)
                if (r.startTime <= t && t <= r.endTime)
                    return true;
            return false;
        };
        std::vector<bool> want;
        for (int i = 0; i < n; ++i) {
            const MTOutParams& r = results[size_t(i)];
            // Times are truncated to whole units before they are compared with the integer range
            // bounds.
            const quint64 t = quint64(times[i]);
            // The phase tests always use the impedance tensor phases, even in tipper mode.
            want.push_back(m.robust[size_t(i)] && inside(magnitude(r, true), m.mpXY.magMin, m.mpXY.magMax) &&
                           phaseIn(r.tensor.phsXY, m.mpXY) && inside(magnitude(r, false), m.mpYX.magMin, m.mpYX.magMax) &&
                           phaseIn(r.tensor.phsYX, m.mpYX) && !excluded(t, m.timeXY) && !excluded(t, m.timeYX));
        }
        EXPECT_EQ(evaluate(m, results, mode, times), want) << "round " << round;
    }
}

TEST(MaskEvaluation, TheModelEvaluatesItsGroupAndReportsMasksItCannotApply) {
    orvtest::TempDir dir;
    VTMask mask(QString::fromStdString(dir.file("mask")), site);
    // The new workbench becomes the group selected for resistivity.
    const QModelIndex wb = mask.newMaskGroup(1, "Bench", {}, CPWorkbench, OutputResistivity);
    mask.model()->setData(wb, 2u, MPIdRole);
    mask.model()->setData(wb, 3u, RobustIdRole);
    // masked on YX only: both opacity series show it
    mask.modifyMaskData(CurveYX, wb, MPDataRole, QVariant::fromValue(range(1, 20, -180, 180)), 1.0, false);
    mask.modifyMaskData(CurveYX, wb, RobustDataRole, QVariant::fromValue(RobustMaskData{false, false, false}), 1.0,
                        false); // robust data on YX is never read
    const std::vector<MTOutParams> results{result({10, 10}, {1, 1}), result({10, 10}, {10, 10}),
                                           result({10, 10}, {2, 2})};
    MaskEvaluation out;
    // With an invalid group index, the call still applies wb's YX range.
    EXPECT_TRUE(mask.refreshMasksForFreq(1.0, {0, 1, 2}, results, 3, OutputResistivity, QModelIndex(), &out));
    // YX resistivities 0.4, 40 and 1.6 against 1..20
    EXPECT_EQ(out.keepFlags, (std::vector<bool>{false, false, true}));
    // Both opacity series use 0 for masked and 1 for kept.
    EXPECT_EQ(out.xyOpacity, (QVector<double>{0, 0, 1}));
    EXPECT_EQ(out.yxOpacity, (QVector<double>{0, 0, 1}));
    // The last flags computed for each frequency are cached and read back by keepFlags.
    EXPECT_EQ(mask.keepFlags(1.0), out.keepFlags);

    maskfx::Capture capture;
    std::vector<MTOutParams> many(25, result({10, 10}, {10, 10}));
    QVector<double> times(25, 0.0);
    // 25 results against a count of 24 is refused and logged, and all 24 segments are kept.
    EXPECT_FALSE(mask.refreshMasksForFreq(1.0, times, many, 24, OutputResistivity, wb, &out));
    EXPECT_TRUE(capture.saw("ERROR: cpOut result incorrect!"));
    EXPECT_EQ(out.keepFlags, std::vector<bool>(24, true));
    EXPECT_EQ(out.xyOpacity, QVector<double>(24, 1.0));
    // A times vector shorter than the results is never read past its end.
    EXPECT_FALSE(mask.refreshMasksForFreq(1.0, {0, 1}, results, 3, OutputResistivity, wb, &out));
    EXPECT_EQ(out.keepFlags, std::vector<bool>(3, true));
    // A frequency with no segments succeeds with empty flags.
    EXPECT_TRUE(mask.refreshMasksForFreq(5.0, {}, {}, 0, OutputResistivity, wb, &out));
    EXPECT_TRUE(out.keepFlags.empty());
    // flush drops the cached flags.
    mask.flush();
    EXPECT_TRUE(mask.keepFlags(1.0).empty());
}

TEST(MaskEvaluation, AWorkerEvaluatesFromASnapshotWhileTheGuiThreadEditsAndEvaluates) {
    orvtest::TempDir dir;
    VTMask mask(QString::fromStdString(dir.file("mask")), site);
    const QModelIndex wb = mask.newMaskGroup(1, "Bench", {}, CPWorkbench, OutputResistivity);
    mask.model()->setData(wb, 2u, MPIdRole);
    const int freqs = 20, n = 200;
    std::vector<MTOutParams> results;
    QVector<double> times;
    for (int i = 0; i < n; ++i) {
        // Phases step 1.8 degrees from -180 and magnitudes run from 1 to 200, so every phase band
        // splits the segments differently.
        results.push_back(result(std::polar(1.0 + i, -M_PI + 2 * M_PI * i / n), {10, 10}));
        times.append(i);
    }
    for (int f = 1; f <= freqs; ++f)
        mask.modifyMaskData(CurveXY, wb, MPDataRole, QVariant::fromValue(range(-1, -1, -90, 90)), f, false);
    // The snapshot holds its own copy of the masks, so the GUI-thread edits below must not change
    // what the worker sees.
    const MaskSnapshot snap = mask.snapshot(wb);
    // All frequencies share the same range, so the 1 Hz result is the expected value for every
    // frequency.
    std::vector<bool> expectedWorker = evaluate(snap.at(1.0), results, OutputResistivity);

    // Both threads increment the count, hence the atomic.
    std::atomic<int> mismatches{0};
    QThread* worker = QThread::create([&] {
        for (int round = 0; round < 20; ++round)
            for (int f = 1; f <= freqs; ++f) {
                MaskEvaluation out;
                // The worker passes the snapshot instead of a model index.
                mask.refreshMasksForFreq(double(f), times, results, quint64(n), OutputResistivity, snap, &out);
                if (out.keepFlags != expectedWorker)
                    ++mismatches;
            }
    });
    worker->start();
    for (int round = 0; round < 20; ++round)
        for (int f = 1; f <= freqs; ++f) {
            // The GUI thread narrows the range to ±(10 + round) degrees each round.
            const double half = 10 + round;
            const MPMaskRange mine = range(-1, -1, -half, half);
            mask.modifyMaskData(CurveXY, wb, MPDataRole, QVariant::fromValue(mine), f, false);
            MaskEvaluation out;
            mask.refreshMasksForFreq(double(f), times, results, quint64(n), OutputResistivity, wb, &out);
            FreqMaskData m;
            m.mpXY = mine;
            if (out.keepFlags != evaluate(m, results, OutputResistivity))
                ++mismatches;
            // Reads the flag cache while the worker is writing to it.
            mask.keepFlags(double(f));
        }
    // The worker must finish before it is deleted and before flush clears the cache it writes to.
    worker->wait();
    delete worker;
    mask.flush();
    EXPECT_EQ(mismatches.load(), 0);
}
