/*
 * Drives Estimator through block feeding, reset, amplitude scaling, calibration and its error
 * paths. Estimator turns a sample stream into overlapping windows and returns one complex estimate
 * per window and frequency. The helpers build a cosine tone and a calibration record, and a feed
 * loop collects every estimate per frequency across many blocks. The constructor arguments keep
 * one order throughout: window length, sample rate, largest block, overlap, channel letter, line
 * length, calibration table, field-units flag, an optional bin list and the spectra type. Most
 * cases build a fresh estimator, because samples buffered by process_buffer carry over from one
 * call to the next.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/dsp/Estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// Sample i is a·cos(2π f i/fs + phase), so phase is the tone's phase at sample 0.
std::vector<double> tone(size_t n, double amplitude, double f, double fs, double phase) {
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::cos(2 * kPi * f * i / fs + phase);
    return x;
}

CALIBRATION_CALC rec(double f, double mag, double phase) {
    CALIBRATION_CALC r;
    r.freq = f;
    r.magnitude = mag;
    r.phase = phase;
    return r;
}

// Feeds x in blocks of the given sizes (cycled) and gathers every estimate per frequency.
std::vector<std::vector<std::complex<double>>> feed(Estimator& est, const std::vector<double>& x,
                                                    const std::vector<unsigned>& blocks) {
    // Holds one vector per estimator frequency. Calls that complete no window return an empty
    // result and add nothing.
    std::vector<std::vector<std::complex<double>>> all(est.get_frequencies().size());
    size_t pos = 0;
    for (size_t b = 0; pos < x.size(); ++b) {
        // The last block is cut to what remains of x, so any block pattern consumes exactly
        // x.size() samples.
        const unsigned n =
            std::min<unsigned>(blocks[b % blocks.size()], static_cast<unsigned>(x.size() - pos));
        const Estimator::Estimates& r = est.process_buffer(x.data() + pos, n);
        pos += n;
        if (r.empty())
            continue;
        EXPECT_EQ(r.size(), all.size());
        for (size_t q = 0; q < r.size(); ++q)
            all[q].insert(all[q].end(), r[q].begin(), r[q].end());
    }
    return all;
}

// ORV_TEST_SEED overrides the fixed default. The seed is printed so that a failing noise run can
// be repeated.
unsigned testSeed() {
    const char* env = std::getenv("ORV_TEST_SEED");
    const unsigned seed = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 20240611u;
    std::cout << "seed " << seed << " (ORV_TEST_SEED)" << std::endl;
    return seed;
}

// A default-constructed calibration table, shared by every case that needs no calibration.
const CalibrationLUT kNoCal;

} // namespace

TEST(Estimator, WindowCountAndValuesDoNotDependOnBlockBoundaries) {
    std::mt19937 rng(testSeed());
    std::normal_distribution<double> noise;
    std::vector<double> x(997);
    for (double& v : x)
        v = noise(rng);

    struct Case {
        unsigned N;
        double overlap;
        unsigned hop;
    };
    // The expected hops fit N·(1 − overlap) rounded up: 24·0.625 = 15, 68·0.15 = 10.2 → 11, and
    // 100·0.001 = 0.1 → 1.
    for (const Case& c : {Case{8, 0.5, 4}, Case{60, 0.5, 30}, Case{24, 0.375, 15}, Case{100, 0.999, 1},
                          Case{60, 0.0, 60}, Case{68, 0.85, 11}}) {
        // The reference takes all 997 samples in one call. The estimators below have a 200-sample
        // limit, and every block pattern stays within it.
        Estimator whole(c.N, 100.0, 997, c.overlap, 'H', 0, kNoCal, false, {3, 2}, Estimator::PeakAmplitude);
        EXPECT_EQ(whole.getHop(), c.hop) << "N=" << c.N << " overlap=" << c.overlap;
        const auto reference = feed(whole, x, {997});
        for (const std::vector<unsigned>& blocks :
             std::vector<std::vector<unsigned>>{{1}, {7}, {c.N}, {5, 131, 2, 64}}) {
            Estimator est(c.N, 100.0, 200, c.overlap, 'H', 0, kNoCal, false, {3, 2},
                          Estimator::PeakAmplitude);
            const auto got = feed(est, x, blocks);
            for (size_t q = 0; q < 2; ++q) {
                // The window count is (997 − N)/hop + 1; for example N = 8 with hop 4 gives 989/4
                // = 247, plus 1 is 248. The values must match the one-call run exactly, not within
                // a tolerance.
                ASSERT_EQ(got[q].size(), (997 - c.N) / c.hop + 1) << "N=" << c.N << " block " << blocks[0];
                EXPECT_EQ(got[q], reference[q]) << "N=" << c.N << " block " << blocks[0];
            }
        }
    }
}

TEST(Estimator, FirstWindowNeedsNSamplesAndResetStartsOver) {
    // N = 8 at overlap 0.5 gives hop 4. With no bin list the estimator uses its default
    // frequencies, four of them here.
    Estimator est(8, 100.0, 16, 0.5, 'H', 0, kNoCal, false, Estimator::RmsAmplitude);
    const std::vector<double> x = tone(16, 1.0, 12.5, 100, 0.3);
    // Seven samples fill no window; the eighth completes the first one.
    EXPECT_TRUE(est.process_buffer(x.data(), 7).empty());
    const auto first = est.process_buffer(x.data() + 7, 1);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].size(), 1u);
    EXPECT_EQ(est.process_buffer(x.data() + 8, 4)[0].size(), 1u); // one more hop

    est.reset();
    // After reset the buffer is empty. Samples 4..7 are only half a window, and the next four
    // complete a window over samples 4..11.
    EXPECT_TRUE(est.process_buffer(x.data() + 4, 4).empty());
    const auto again = est.process_buffer(x.data() + 8, 4);
    ASSERT_EQ(again[0].size(), 1u);
    EXPECT_NE(again[0][0], first[0][0]); // a new stream: its window starts at sample 4
    est.reset();
    // Replaying samples 0..7 after reset reproduces the first estimate bit for bit.
    EXPECT_EQ(est.process_buffer(x.data(), 8)[0][0], first[0][0]);
}

TEST(Estimator, SinusoidAmplitudeFollowsTheSpectraType) {
    const unsigned N = 60;
    const double fs = 150, a = 2.5;
    const std::vector<unsigned> cycles = {15, 13, 11, 9};
    Hann w(N);
    const double peak = a;
    const double rms = a / std::sqrt(2.0);
    // Density of a line: (a/2) sum(w) * sqrt(2) / sqrt(fs sum(w^2)).
    const double density = a / 2 * w.getSum() * std::sqrt(2.0) / std::sqrt(fs * w.getSumOfSquares());
    // A value outside the enum is expected to scale like RmsAmplitude.
    const std::pair<Estimator::SpectraType, double> types[] = {{Estimator::PeakAmplitude, peak},
                                                               {Estimator::RmsAmplitude, rms},
                                                               {Estimator::SpectralDensity, density},
                                                               {static_cast<Estimator::SpectraType>(7), rms}};
    for (const auto& [type, expected] : types) {
        for (size_t q = 0; q < cycles.size(); ++q) {
            // With no bin list, N = 60 picks 15, 13, 11 and 9 cycles per window, which at 150 Hz
            // is 37.5, 32.5, 27.5 and 22.5 Hz.
            Estimator est(N, fs, 600, 0.5, 'H', 0, kNoCal, false, type);
            ASSERT_DOUBLE_EQ(est.get_frequencies()[q], cycles[q] * fs / N);
            const double phase = 0.7;
            const auto r = est.process_buffer(tone(600, a, est.get_frequencies()[q], fs, phase).data(), 600);
            // 600 samples in windows of 60 with hop 30 give (600 − 60)/30 + 1 = 19 estimates.
            ASSERT_EQ(r[q].size(), 19u);
            // The image at -f leaks a little through the symmetric window.
            EXPECT_NEAR(std::abs(r[q][0]), expected, 2e-3 * expected)
                << "type " << type << " bin " << cycles[q];
            // The first window starts at sample 0, so the estimate's phase equals the tone's
            // phase.
            EXPECT_NEAR(std::arg(r[q][0]), phase, 2e-3);
        }
    }
}

TEST(Estimator, FieldUnitsScale) {
    struct Case {
        char type;
        double line;
        bool fieldUnits;
        double scale;
    };
    // Unit scale: for 'E' with field units it is 10^6 divided by the line length (100 → 10000);
    // for 'H' with field units it is 1000; otherwise, and for any other letter, it is 1.
    for (const Case& c : {Case{'E', 100, true, 10000}, Case{'E', 50, false, 1}, Case{'H', 0, true, 1000},
                          Case{'H', 0, false, 1}, Case{'X', 0, true, 1}}) {
        Estimator est(60, 150, 10, 0.5, c.type, c.line, kNoCal, c.fieldUnits, Estimator::PeakAmplitude);
        EXPECT_DOUBLE_EQ(est.getUnitScale(), c.scale) << c.type << " " << c.line;
        // Without calibration, the correction magnitude is the unit scale times 2/sum(w), the
        // factor that turns a windowed sum into a peak amplitude.
        EXPECT_NEAR(std::abs(est.getCorrection()[0]), c.scale * 2 / Hann(60).getSum(), 1e-12);
    }
}

TEST(Estimator, CalibrationIsInterpolatedAndDividedOut) {
    // Magnitude and phase linear in frequency: 1 Hz -> (2, 10 deg), 10 Hz -> (20, 100 deg);
    // the estimator takes the line through them, beyond the ends too.
    CalibrationLUT lut;
    lut.addRecord(rec(1, 2, 10));
    lut.addRecord(rec(10, 20, 100));
    const double fs = 160, N = 16; // bins 1..4 at 10, 20, 30, 40 Hz; lower rate for 0.5 Hz
    struct Case {
        double fs;
        unsigned cycle;
        double mag;
        double phase;
    };
    // The bin frequency is cycle·fs/16. So 20 Hz gives (40, 200°), 10 Hz gives (20, 100°), 2 Hz
    // gives (4, 20°), and 0.5 Hz, below the first record, gives (1, 5°).
    for (const Case& c : {Case{fs, 2, 40, 200}, Case{fs, 1, 20, 100}, Case{8, 1, 1, 5}, Case{32, 1, 4, 20}}) {
        Estimator est(static_cast<unsigned>(N), c.fs, 10, 0.5, 'H', 0, lut, true, {c.cycle},
                      Estimator::PeakAmplitude);
        const double f = c.cycle * c.fs / N;
        // The correction is 1000 (field units) times 2/sum(w), divided by the calibration with
        // 180° added to its phase.
        const std::complex<double> expected =
            1000.0 * 2 / Hann(16).getSum() / std::polar(c.mag, (c.phase + 180) * kPi / 180);
        EXPECT_NEAR(std::abs(est.getCorrection()[0] - expected), 0, 1e-12 * std::abs(expected)) << "f=" << f;
    }
}

TEST(Estimator, PhasesAcross180InterpolateThrough180) {
    CalibrationLUT lut;
    lut.addRecord(rec(10, 1, 170));
    lut.addRecord(rec(20, 1, -170));
    // Bin 1 at 240/16 = 15 Hz lies halfway between the records. Interpolating the short way across
    // ±180° gives 180°, not 0°.
    Estimator est(16, 240, 10, 0.5, 'H', 0, lut, true, {1}, Estimator::PeakAmplitude); // 15 Hz
    // Calibration 1 at 180 deg, turned by another 180: the correction is real and positive.
    const std::complex<double> c = est.getCorrection()[0];
    EXPECT_NEAR(std::arg(c), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(c), 1000.0 * 2 / Hann(16).getSum(), 1e-9);
}

TEST(Estimator, CountsParametersAndFilterResponse) {
    Estimator est(128, 1000, 1000, 0.5, 'H', 0, kNoCal, false, Estimator::SpectralDensity);
    // At window 128 and hop 64, 1000 samples count as 1000/64 = 15.625 estimates for each of the
    // four default frequencies: a ratio, not a whole number of windows.
    std::map<double, double> counts;
    est.getMaxExtimatesForSamples(1000, counts);
    ASSERT_EQ(counts.size(), 4u);
    for (const auto& [f, n] : counts)
        EXPECT_DOUBLE_EQ(n, 15.625) << f;

    // Parameters are keyed by frequency. Each carries the window length, the rate and the window's
    // sum of squares, which for Hann at N = 128 is 3·127/8.
    const auto& params = est.getEstimationParams();
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params.begin()->second->windowLength, 128u);
    EXPECT_DOUBLE_EQ(params.begin()->second->sampleRate, 1000);
    EXPECT_NEAR(params.begin()->second->windowSumOfSquares, 3.0 * 127 / 8, 1e-9);

    const auto before = est.getCorrection();
    const std::vector<std::complex<double>> response = {{0, 2}, {0.5, 0}, {1, 1}, {-4, 0}};
    // Each correction is divided by the response at its frequency, element by element in frequency
    // order.
    est.addCalResponseAtEstimationFreqs(response);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(std::abs(est.getCorrection()[i] - before[i] / response[i]), 0, 1e-15);
}

TEST(Estimator, RefusesBadSetUpAndOversizedBlocks) {
    // Every case below gets this table, which has records and sourceFlags set. With field units
    // off, the last case is refused for asking for calibration without field units.
    CalibrationLUT applied;
    for (double f : {1.0, 10.0, 100.0})
        applied.addRecord(rec(f, 1, 0));
    applied.sourceFlags = 2;
    struct Case {
        const char* message;
        const char* location;
        VtExceptionType type;
        unsigned N;
        double overlap;
        char channel;
        double line;
        bool fieldUnits;
    };
    // Message, location string and exception type are all compared exactly, so rewording any of
    // them in the estimator breaks these cases.
    const Case cases[] = {
        {"Invalid estimator size (2). Need >= 3", "fdlib/Estimator:65", VT_INDEX_OUT_OF_RANGE, 2, 0.5, 'H', 0,
         true},
        {"Invalid estimation overlap, need >=0.0 and <1.0", "fdlib/Estimator:68", VT_INDEX_OUT_OF_RANGE, 8,
         1.0, 'H', 0, true},
        {"Invalid estimation overlap, need >=0.0 and <1.0", "fdlib/Estimator:68", VT_INDEX_OUT_OF_RANGE, 8,
         -0.1, 'H', 0, true},
        {"Estimator: Invalid e-line length (0). Pass a non-zero value [m]", "fdlib/Estimator:90",
         VT_INDEX_OUT_OF_RANGE, 8, 0.5, 'E', 0, true},
        {"Incompatible call, requested to apply calibration and also not to output field units",
         "fdlib/Estimator:82", VT_INVALID_ARGUMENT, 8, 0.5, 'H', 0, false},
    };
    for (const Case& c : cases) {
        try {
            Estimator est(c.N, 100, 10, c.overlap, c.channel, c.line, applied, c.fieldUnits,
                          Estimator::RmsAmplitude);
            ADD_FAILURE() << "no exception for: " << c.message;
        } catch (const VtException& e) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.location, c.location);
            EXPECT_EQ(e.type, c.type);
        }
    }
    // A largest-block value of 2^31 is refused at construction.
    EXPECT_THROW(Estimator(8, 100, 2147483648u, 0.5, 'H', 0, kNoCal, true, Estimator::RmsAmplitude),
                 VtException);

    Estimator est(8, 100, 10, 0.5, 'H', 0, kNoCal, true, Estimator::RmsAmplitude);
    std::vector<double> x(11, 1.0);
    try {
        // 11 samples exceed the 10-sample limit. If any of them had been buffered, the 7 samples
        // fed next would complete an 8-sample window.
        est.process_buffer(x.data(), 11);
        ADD_FAILURE() << "oversized block accepted";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INDEX_OUT_OF_RANGE);
    }
    // Nothing of the refused block was kept.
    EXPECT_TRUE(est.process_buffer(x.data(), 7).empty());
    // The response list needs one entry per estimator frequency, so two values for four
    // frequencies throw.
    EXPECT_THROW(est.addCalResponseAtEstimationFreqs({1.0, 1.0}), VtException);
    std::map<double, double> counts;
    // A negative sample count is refused.
    EXPECT_THROW(est.getMaxExtimatesForSamples(-1, counts), VtException);
}

TEST(Estimator, OverlapInflationOfTheHannWindow) {
    // Long windows approach the continuous Hann window, whose correlations at a shift of
    // half a window are 1/6 and at quarter-window hops 0.6592, 1/6, 0.0075.
    const struct {
        double overlap, inflation;
    } cases[] = {{0.0, 1.0}, {0.5, 1.0 + 2.0 / 36.0}, {0.75, 1.9248}};
    // Inflation is 1 + 2·(sum of squared correlations at each overlapping shift). At 0.5 this is 1
    // + 2·(1/6)² ≈ 1.0556. At 0.75 it is 1 + 2·(0.6592² + (1/6)² + 0.0075²) ≈ 1.9248. With no
    // overlap it is 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlap);
        // 4000-sample windows bring the discrete Hann window close to the continuous one, hence
        // the 2e-3 tolerance.
        const Estimator est(4000, 100.0, 4000, c.overlap, 'H', 0.0, kNoCal, false, {15}, Estimator::SpectralDensity);
        EXPECT_NEAR(est.getOverlapInflation(), c.inflation, 2e-3);
    }
    // The trees' short window at 85 %: about 3.15, and what each frequency's parameters carry.
    Estimator est(60, 0.9375, 600, 0.85, 'H', 0.0, kNoCal, false, Estimator::SpectralDensity);
    EXPECT_NEAR(est.getOverlapInflation(), 3.154, 1e-3);
    // Each frequency's parameters carry the estimator's own inflation value.
    for (const auto& p : est.getEstimationParams())
        EXPECT_EQ(p.second->overlapInflation, est.getOverlapInflation());
}
