/*
 * Checks the PNT calculator on hand-built cross-power matrices for seven channels, the first two
 * electric and the rest magnetic, either calibrated or not. Each test passes processAvgPowerDump a
 * map from frequency to matrix, runs processPNT with an estimator, and reads per-pair records
 * through results() or getPNTResults. Other checks call scaleCrossPower, getSignalUnits and
 * dumpToCSV directly. The worked numbers come from commonSignal, where Hx and Hy share a signal of
 * unit power.
 */
#include "vtlib/results/PNTCalculator.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Channel i keeps index i. Indices 0 and 1 are electric and 2 to 6 magnetic, all with the same
// calibration flag.
std::vector<PNTChannelConfig> configs(bool calibrated) {
    std::vector<PNTChannelConfig> c;
    for (int i = 0; i < 7; ++i)
        c.emplace_back(i, i < 2 ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC, calibrated);
    return c;
}

// Hx and Hy carry one signal of power 1 with independent noise of power 0.01 each; the
// other components are unrelated (diagonal only).
MatrixMT commonSignal() {
    MatrixMT s = MatrixMT::Zero();
    for (int i = 0; i < 7; ++i)
        s(i, i) = 2.0 + i;
    // Auto powers of 1.01 with a cross power of modulus 1 give a coherence of 1/1.01, about
    // 0.990099, and a noise of sqrt(1.01 - 1) = 0.1.
    s(Hx, Hx) = s(Hy, Hy) = 1.01;
    s(Hx, Hy) = std::polar(1.0, 0.7);
    s(Hy, Hx) = std::conj(s(Hx, Hy));
    return s;
}

TEST(PNTCalculator, CoherenceRatioAndNoiseOfAPair) {
    PNTCalculator calc(configs(true)); // nT: magnetic powers stay as they are
    calc.processAvgPowerDump({{8.0, commonSignal()}});
    calc.processPNT(Estimator::PeakAmplitude);

    const PNTPairRecord& pair = calc.results().at(8.0).at(Hx, Hy);
    EXPECT_EQ(pair.frequency, 8.0);
    EXPECT_NEAR(pair.coherence, 0.990099, 1e-6);
    EXPECT_NEAR(pair.ratio, 1.0, 1e-15);
    EXPECT_NEAR(pair.noiseLevel, 0.1, 1e-12);
    EXPECT_NEAR(pair.magnitudeChan1, std::sqrt(1.01), 1e-15);
    for (double r : pair.reserved)
        EXPECT_EQ(r, 0.0);

    // A channel against itself: coherence 1, ratio 1, no noise.
    for (unsigned i = 0; i < 7; ++i) {
        const PNTPairRecord& self = calc.results().at(8.0).at(i, i);
        EXPECT_EQ(self.coherence, 1.0) << i;
        EXPECT_EQ(self.ratio, 1.0) << i;
        EXPECT_EQ(self.noiseLevel, 0.0) << i;
    }
    // Unequal amplitudes: the smaller over the larger, whichever comes first.
    EXPECT_NEAR(calc.results().at(8.0).at(Ex, Ey).ratio, std::sqrt(2e-12 / 3e-12), 1e-12);
    EXPECT_NEAR(calc.results().at(8.0).at(Ey, Ex).ratio, std::sqrt(2e-12 / 3e-12), 1e-12);

    // Rounding that pushes the coherence past 1 is capped: never the root of a negative.
    MatrixMT tight = MatrixMT::Zero();
    tight(Hx, Hx) = 0.1;
    tight(Hy, Hy) = 0.3;
    // The cross power is the geometric mean of the two auto powers times 1+1e-15, which puts the
    // coherence just over 1 before the cap.
    tight(Hx, Hy) = tight(Hy, Hx) = std::sqrt(0.1 * 0.3) * (1 + 1e-15);
    PNTCalculator capped(configs(true));
    capped.processAvgPowerDump({{1.0, tight}});
    capped.processPNT(Estimator::PeakAmplitude);
    EXPECT_EQ(capped.results().at(1.0).at(Hx, Hy).coherence, 1.0);
    EXPECT_EQ(capped.results().at(1.0).at(Hx, Hy).noiseLevel, 0.0);

    // Running again gives the same results.
    const PNTResultMatrix first = calc.results().at(8.0);
    calc.processPNT(Estimator::PeakAmplitude);
    // memcmp compares the whole matrix bit for bit, so the second run must reproduce the first
    // exactly.
    EXPECT_EQ(std::memcmp(&first, &calc.results().at(8.0), sizeof first), 0);
    // getPNTResults gives one pair's records across all frequencies, keyed by frequency.
    EXPECT_EQ(calc.getPNTResults(Hx, Hy).at(8.0).coherence, pair.coherence);
}

TEST(PNTCalculator, ScalingAndUnitsByChannelKind) {
    // Each case holds the pair, the calibration flag, the factor scaleCrossPower must apply to the
    // modulus, and the units getSignalUnits must name.
    const struct {
        unsigned i, j;
        bool calibrated;
        double scale;
        const char* units;
    } cases[] = {
        {Hx, Hy, true, 1.0, "nT/sqrt(Hz)"},      // orthogonal test: nT
        {Hx, Hy, false, 1e-6, "V/sqrt(Hz)"},     // white noise: volts
        {Ex, Ey, true, 1e-12, "V/(m*sqrt(Hz))"}, //
        {Ex, Hx, true, 1e-6, "Adimensional"},    //
        {Ex, Hx, false, 1e-9, "Adimensional"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << c.j << c.calibrated);
        PNTCalculator calc(configs(c.calibrated));
        const std::complex<double> v = std::polar(2.5, -2.0);
        const std::complex<double> scaled = calc.scaleCrossPower(v, c.i, c.j);
        // Only the modulus is scaled; the phase of -2 must come through unchanged.
        EXPECT_NEAR(std::abs(scaled), 2.5 * c.scale, 1e-15 * c.scale);
        EXPECT_NEAR(std::arg(scaled), -2.0, 1e-14);
        EXPECT_EQ(PNTCalculator::getSignalUnits(configs(c.calibrated)[c.i], configs(c.calibrated)[c.j]),
                  c.units);
    }
    PNTCalculator calc(configs(true));
    // Index 7 is past the last of the seven channels.
    EXPECT_THROW(calc.scaleCrossPower(1.0, 7, 0), std::out_of_range);
    const std::complex<double> nan = calc.scaleCrossPower({std::nan(""), 0}, Hx, Hy);
    EXPECT_TRUE(std::isnan(nan.real()) && std::isnan(nan.imag()));
    const std::complex<double> inf = calc.scaleCrossPower({INFINITY, 0}, Hx, Hy);
    EXPECT_EQ(inf.imag(), 0.0) << "inf x sin 0 is not a number and becomes 0";
}

TEST(PNTCalculator, RmsSpectraNeedEstimatorParameters) {
    PNTCalculator calc(configs(true));
    // The first run has no matrices and the second has matrices but no estimator parameters. Both
    // runs only print a message and leave the results empty.
    testing::internal::CaptureStdout();
    calc.processPNT(Estimator::RmsAmplitude);
    calc.processAvgPowerDump({{8.0, commonSignal()}});
    calc.processPNT(Estimator::RmsAmplitude);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to process : no crosspower matrix-datas found!\nUnable to process : no estimator "
              "params found!\n");
    EXPECT_TRUE(calc.results().empty());

    auto p = std::make_shared<EstimatorParams_S>();
    p->windowLength = 1024;
    p->sampleRate = 2400;
    p->windowSumOfSquares = 384;
    calc.estimatorParams()[8.0] = p;
    calc.processPNT(Estimator::RmsAmplitude);
    // 1024*1024/(8*2400*384) = 1048576/7372800, about 0.1422; the RMS magnitude is the square root
    // of the auto power times k.
    const double k = 1024.0 * 1024.0 / (8 * 2400 * 384.0);
    EXPECT_NEAR(calc.results().at(8.0).at(Hx, Hx).magnitudeChan1, std::sqrt(1.01 * k), 1e-12);
    EXPECT_NEAR(calc.results().at(8.0).at(Hx, Hy).coherence, 0.990099, 1e-6) << "k cancels in the coherence";

    calc.processAvgPowerDump({{16.0, commonSignal()}});
    // At 16 Hz there is a matrix but no parameters, and this case throws instead of printing.
    EXPECT_THROW(calc.processPNT(Estimator::RmsAmplitude), std::out_of_range);
}

TEST(PNTCalculator, CsvFilePerOrderedPair) {
    orvtest::TempDir tmp;
    PNTCalculator calc(configs(false));
    calc.processAvgPowerDump({{8.0, commonSignal()}, {0.5, commonSignal()}});
    calc.processPNT(Estimator::PeakAmplitude);
    // With an empty suffix, the files are named <pair>_PNT_Calculator.csv.
    calc.dumpToCSV(tmp.path(), "");

    int files = 0;
    for (const char* a : {"Ex", "Ey", "Hx", "Hy", "Hz", "Rx", "Ry"})
        for (const char* b : {"Ex", "Ey", "Hx", "Hy", "Hz", "Rx", "Ry"})
            files += std::ifstream(tmp.file(std::string(a) + b + "_PNT_Calculator.csv")).good();
    // 42 of the 49 ordered name combinations must have a file.
    EXPECT_EQ(files, 42);

    std::ifstream in(tmp.file("HxHy_PNT_Calculator.csv"));
    std::stringstream text;
    text << in.rdbuf();
    // Rows are written in ascending frequency, so 0.5 comes before 8.0.
    const PNTPairRecord& low = calc.results().at(0.5).at(Hx, Hy);
    char line[512];
    // Each value is printed with %.15e and followed by a semicolon, the last value included.
    std::snprintf(line, sizeof line, "%.15e;%.15e;%.15e;%.15e;%.15e;%.15e;\n", 0.5, low.magnitudeChan1,
                  low.magnitudeChan2, low.noiseLevel, low.coherence, low.ratio);
    const std::string header =
        "Frequency;Magnitude Chan1 (V/sqrt(Hz));Magnitude Chan2 (V/sqrt(Hz));Noise Level;"
        "Coherence;Ratio;\n";
    const std::string written = text.str();
    EXPECT_EQ(written.substr(0, header.size() + std::strlen(line)), header + line);
    // One header line plus one row for each of the two frequencies.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3);

    // A non-empty suffix takes the place of _PNT_Calculator in the file names.
    calc.dumpToCSV(tmp.path(), "_site3");
    EXPECT_TRUE(std::ifstream(tmp.file("ExHz_site3.csv")).good());
}

} // namespace
