/*
 * Drives TDEMProcessor end to end. Each test writes synthetic stacked recordings of a half-space
 * step-off decay into a temporary directory, runs processData on the file with a
 * TdemProcessingMeta, and reads results back through getData by data type and stack index. The
 * stack mask picks which stacks enter the mean waveform, and gates, decay, spread and, when asked
 * for, late-time resistivity are taken from that mean. Further tests cover gate counts per
 * frequency and windows per decade, the verbose table, files without usable stacks, invalid
 * metadata and the fixed receiver delay for each channel module.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/results/TDEMProcessor.h"
#include "vtlib/results/TDEMRhoCalculator.h"
#include "vtlib/results/TDWindowCalculator.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using P = TDEMProcessor;
// Permeability of free space, 4 pi x 1e-7 H/m.
const double kMu0 = 1.2566370614359173e-06;
const double kSide = 50 * std::sqrt(M_PI); // square loop of a 50 m circle's area
const double kCurrent = 10;
// The layout takes this much receiver delay off every gate.
const double kFixedDelay = static_cast<double>(31.22e-6f);

// Step-off voltage per m^2 at the centre of a 50 m loop over a half-space.
double stepOff(double t, double rho) {
    const double a = 50, sigma = 1 / rho;
    // u is the loop radius measured in diffusion lengths, so it is large at early times and small
    // at late times.
    const double u = std::sqrt(kMu0 * sigma / (4 * t)) * a;
    return (kCurrent / (sigma * a * a * a)) *
           (3 * std::erf(u) - 2 / std::sqrt(M_PI) * u * (3 + 2 * u * u) * std::exp(-u * u));
}

// One bipolar period sampled from an eighth of a period before the switch-off, with the
// receiver's fixed delay in front of the response.
orvtest::Signal bipolarDecay(double f, double rho, double scale = 1) {
    // Captures f, rho and scale by value so the returned signal stays valid after this call
    // returns.
    return [=](double t) {
        const double half = 0.5 / f;
        const double sign = t < half ? 1 : -1;
        // Time since the response begins: the position within the current half period, less the
        // switch-off at T/8 and the receiver delay. At 25 Hz the response starts at 0.005 s +
        // 31.22 us.
        const double since = std::fmod(t, half) - 0.125 / f - kFixedDelay;
        return since <= 0 ? 0.0 : sign * scale * stepOff(since, rho);
    };
}

// Owns the temporary directory and a recording with one channel H1. Members are built in
// declaration order, so ch binds to a channel of an rec that is already built.
struct TdemFile {
    orvtest::TempDir tmp{"tdem"};
    orvtest::SyntheticRecording rec{tmp.path()};
    orvtest::SyntheticChannel& ch;
    TdemFile() : ch(rec.addChannel(0, "H1")) {
        // Only the stacked file is wanted.
        rec.writeRaw = false;
        rec.writeDecimated = false;
    }
    std::string write() {
        rec.write();
        // With no stacks the stacked file is written directly, so even a header-only file exists
        // at the path.
        if (ch.stacks.empty())
            rec.writeStackedFile(ch);
        return rec.stackedFilePath(ch);
    }
};

// Square loop with the same area as the 50 m circle in stepOff, one turn, 10 A, a 1 m^2 receiver
// and 10 windows per decade, which at 25 Hz gives the 20 gates checked below.
P::TdemProcessingMeta meta(bool resistivity = true) {
    P::TdemProcessingMeta m;
    m.loopLength = kSide;
    m.loopWidth = kSide;
    m.loopTurns = 1;
    m.txCurrent = kCurrent;
    m.rxArea = 1;
    m.windowsPerDecade = 10;
    m.computeResistivity = resistivity;
    m.timeRef = FromRampEnd;
    return m;
}

} // namespace

TEST(TDEMProcessor, HalfSpaceDecayAndResistivity) {
    // Four stacks of 100 ohm m at 25 Hz; stack 2 is ten times too large and rejected.
    TdemFile file;
    // 960 samples at 24 kHz make one 25 Hz period.
    file.ch.stacks = orvtest::makeStacks(4, 960, 24000, 25, 1000, 1, bipolarDecay(25, 100));
    file.ch.stacks[2] = orvtest::makeStacks(1, 960, 24000, 25, 1002, 1, bipolarDecay(25, 100, 10))[0];
    const std::string path = file.write();
    P::TdemProcessingMeta m = meta();
    // The mask drops stack 2, the scaled one.
    m.stackMask = {true, true, false, true};
    P p;
    testing::internal::CaptureStdout();
    p.processData(path, m, false);
    // A valid run prints nothing when verbose is false.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const std::vector<double> centres = p.getData(P::GateCentre, 0), decay = p.getData(P::Decay, 0);
    const std::vector<double> rho = p.getData(P::Resistivity, 0);
    ASSERT_EQ(centres.size(), 20u);
    ASSERT_EQ(decay.size(), 20u);
    ASSERT_EQ(p.getData(P::DecayStdv, 0).size(), 20u);
    ASSERT_EQ(rho.size(), 20u);
    ASSERT_EQ(p.getData(P::ResistivityStdv, 0).size(), 20u);
    // 24 edges for 20 gates, as in the TDWindowCalculator layout.
    EXPECT_EQ(p.getData(P::GateEdges, 0).size(), 24u);
    EXPECT_EQ(p.getData(P::StackGates, 3).size(), 23u);
    EXPECT_EQ(p.getData(P::StackWaveform, 2).size(), 960u);
    // With four stacks, stack index 4 is past the end.
    EXPECT_THROW(p.getData(P::StackWaveform, 4), std::out_of_range);

    const std::vector<double> time = p.getData(P::WaveformTime, 0);
    ASSERT_EQ(time.size(), 960u);
    // The time axis starts T/8 plus the receiver delay before the switch-off, which is -0.005 -
    // 31.22e-6 s at 25 Hz.
    EXPECT_DOUBLE_EQ(time[0], -0.125 / 25 - kFixedDelay);
    EXPECT_NEAR(time[959] - time[0], 959 / 24000.0, 1e-12);
    // the rejected stack is out of the mean
    const std::vector<double> mean = p.getData(P::Waveform, 0), stack0 = p.getData(P::StackWaveform, 0);
    // The three kept stacks are identical, so their mean equals stack 0 up to rounding.
    for (size_t i = 0; i < mean.size(); ++i)
        ASSERT_NEAR(mean[i], stack0[i], 1e-12 + 1e-12 * std::fabs(stack0[i])) << i;

    for (size_t g = 0; g < centres.size(); ++g) {
        // the decay follows the half-space at the gate centres; the first gates are only two
        // samples wide, later ones differ by the decay's curvature within a gate
        if (centres[g] >= 5e-4) {
            EXPECT_NEAR(decay[g], stepOff(centres[g], 100), 0.01 * stepOff(centres[g], 100)) << "gate " << g;
        }
        // Because the kept stacks are identical, the spread of both decay and resistivity is zero.
        EXPECT_NEAR(p.getData(P::DecayStdv, 0)[g], 0, 1e-6 * decay[g]);
        EXPECT_NEAR(p.getData(P::ResistivityStdv, 0)[g], 0, 1e-6 * rho[g]);
        if (centres[g] >= 1e-3) {
            // late-time resistivity of a 100 ohm m half-space at 1 ms and later (about 0.4 % high)
            EXPECT_NEAR(rho[g], 100.2, 1.0) << "gate " << g << " at " << centres[g] << " s";
        }
    }
}

TEST(TDEMProcessor, OneStackNoResistivityAndGateCounts) {
    TdemFile file;
    file.ch.stacks = orvtest::makeStacks(2, 960, 24000, 25, 1000, 1, bipolarDecay(25, 30));
    file.ch.stacks[1] = orvtest::makeStacks(1, 960, 24000, 25, 1001, 1, bipolarDecay(25, 30, 3))[0];
    const std::string path = file.write();
    P::TdemProcessingMeta m = meta(false);
    // Only stack 1, the one scaled by 3, is kept, so the mean waveform is exactly that stack.
    m.stackMask = {false, true};
    P p;
    testing::internal::CaptureStdout();
    p.processData(path, m, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(p.getData(P::Resistivity, 0).empty());
    EXPECT_TRUE(p.getData(P::ResistivityStdv, 0).empty());
    EXPECT_EQ(p.getData(P::Waveform, 0), p.getData(P::StackWaveform, 1));
    const std::vector<double> decay = p.getData(P::Decay, 0), sd = p.getData(P::DecayStdv, 0);
    ASSERT_EQ(sd.size(), 20u);
    for (size_t g = 0; g < sd.size(); ++g)
        EXPECT_DOUBLE_EQ(sd[g], decay[g] * 0.3333333432674408);
    // An unknown data type yields an empty vector rather than throwing.
    EXPECT_TRUE(p.getData(static_cast<P::TDEMDataTypes>(42), 0).empty());

    struct Case {
        float f, fs;
        unsigned perDecade, gates;
    };
    // Gate counts per frequency and windows per decade. At 1 Hz they match the TDWindowCalculator
    // cases, where a request of 0 per decade is taken as 1, and 10 Hz at 2400 Hz leaves no gates
    // at all.
    for (const Case& c : {Case{1, 2400, 5, 18}, Case{1, 2400, 0, 4}, Case{1, 2400, 40, 144},
                          Case{5, 2400, 10, 28}, Case{10, 2400, 10, 0}}) {
        TdemFile f;
        // One period of samples: 2400 at 1 Hz, 480 at 5 Hz and 240 at 10 Hz.
        const unsigned n = static_cast<unsigned>(c.fs / c.f);
        f.ch.stacks = orvtest::makeStacks(1, n, c.fs, c.f, 1000, 1, bipolarDecay(c.f, 100));
        P::TdemProcessingMeta cm = meta(false);
        cm.windowsPerDecade = c.perDecade;
        P q;
        q.processData(f.write(), cm, false);
        EXPECT_EQ(q.getData(P::GateCentre, 0).size(), c.gates)
            << c.f << " Hz, " << c.perDecade << " per decade";
        EXPECT_EQ(q.getData(P::Decay, 0).size(), c.gates);
        EXPECT_EQ(q.getData(P::Waveform, 0).size(), n);
    }
}

TEST(TDEMProcessor, VerboseTableAndInvalidLoop) {
    TdemFile file;
    file.ch.stacks = orvtest::makeStacks(2, 960, 24000, 25, 1000, 1, bipolarDecay(25, 100));
    const std::string path = file.write();
    P p;
    testing::internal::CaptureStdout();
    p.processData(path, meta(), true);
    const std::string table = testing::internal::GetCapturedStdout();
    // The first 93 characters are the header row.
    EXPECT_EQ(table.substr(0, 93),
              "winId GateCentre[s]  Decay[V]          DecayStdv         Rho[Ohm.m]          "
              "RhoStdv        \n");
    EXPECT_EQ(table.substr(93, 6), "on    ");
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 22);

    // a loop without width: every gate reports the code instead of a resistivity of 0
    P::TdemProcessingMeta m = meta();
    m.loopWidth = 0;
    testing::internal::CaptureStdout();
    p.processData(path, m, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(p.getData(P::Resistivity, 0).empty());
    EXPECT_EQ(p.getData(P::Decay, 0).size(), 20u);
    // The first error is reported at gate index 3, the first gate window, and the last at 22. Code
    // 1 is the value TDEMRhoCalculator returns for a loop of zero width.
    EXPECT_EQ(out.rfind("TDEM RHO Calculation Error at gate index 3 Code returned: 1", 0), 0u) << out;
    EXPECT_NE(out.find("TDEM RHO Calculation Error at gate index 22 Code returned: 1"), std::string::npos);
}

TEST(TDEMProcessor, FilesWithoutUsableStacks) {
    {
        TdemFile file;
        const std::string path = file.write(); // header only
        P p;
        testing::internal::CaptureStderr();
        p.processData(path, meta(), false);
        // The message goes to stderr with no newline, and every type from WaveformTime to
        // ResistivityStdv stays empty.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "No stacks read at " + path);
        for (int t = P::WaveformTime; t <= P::ResistivityStdv; ++t)
            EXPECT_TRUE(p.getData(static_cast<P::TDEMDataTypes>(t), 0).empty());
        EXPECT_THROW(p.getData(P::StackWaveform, 0), std::out_of_range);
    }
    // every stack rejected: the single stacks stay readable, no mean decay
    TdemFile file;
    file.ch.stacks = orvtest::makeStacks(2, 960, 24000, 25, 1000, 1, bipolarDecay(25, 100));
    const std::string path = file.write();
    P::TdemProcessingMeta m = meta();
    m.stackMask = {false, false};
    P p;
    testing::internal::CaptureStdout();
    p.processData(path, m, false);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(p.getData(P::Waveform, 0).empty());
    EXPECT_TRUE(p.getData(P::Decay, 0).empty());
    // Per-stack gates are still computed for each stack, even with none kept in the mean.
    EXPECT_EQ(p.getData(P::StackGates, 1).size(), 23u);

    // a mask shorter than the file, and a zero receiver area, are refused
    m.stackMask = {true};
    EXPECT_THROW(p.processData(path, m, false), VtException);
    // An empty mask is accepted and still gives a mean decay.
    m.stackMask.clear();
    m.rxArea = 0;
    EXPECT_THROW(p.processData(path, m, false), VtException);
    // A zero receiver area is refused only when resistivity is computed.
    m.computeResistivity = false;
    EXPECT_NO_THROW(p.processData(path, m, false));
    EXPECT_EQ(p.getData(P::Decay, 0).size(), 20u);

    // no transmitter frequency or sampling rate: no time axis can be made
    for (auto edit : {+[](orvtest::StackRecord& r) { r.txFrequency = 0; },
                      +[](orvtest::StackRecord& r) { r.sampleRate = 0; }}) {
        TdemFile bad;
        bad.ch.stacks = orvtest::makeStacks(1, 960, 24000, 25, 1000, 1, bipolarDecay(25, 100));
        edit(bad.ch.stacks[0]);
        P q;
        EXPECT_THROW(q.processData(bad.write(), meta(), false), VtException);
        // A failed run leaves no time axis behind.
        EXPECT_TRUE(q.getData(P::WaveformTime, 0).empty());
    }
}

TEST(TDEMProcessor, BoardDelays) {
    struct Case {
        int module;
        float delay;
    };
    // Each module's fixed analog delay, compared exactly as a float.
    for (const Case& c :
         {Case{0, 9.370000043418258e-05f}, Case{1, 9.370000043418258e-05f}, Case{2, 3.121999907307327e-05f},
          Case{3, 3.121999907307327e-05f}, Case{4, 9.370000043418258e-05f}, Case{5, 9.370000043418258e-05f},
          Case{6, 2.4700000722077675e-05f}, Case{7, 3.121999907307327e-05f}, Case{8, 3.121999907307327e-05f}})
        EXPECT_EQ(P::getChannelAnalogSystemDelay(static_cast<RxChanModuleType>(c.module)), c.delay)
            << c.module;
    testing::internal::CaptureStdout();
    // A module outside this list gets a default delay and a printed warning.
    EXPECT_EQ(P::getChannelAnalogSystemDelay(RX_MODULE_LEGACY), 1.8700000509852543e-05f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unknown channel module, processed TDEM resistivity might be distorted at the first gates\n");
}
