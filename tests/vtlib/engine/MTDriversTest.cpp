/*
 * Runs the file-based drivers, MTK712DecimatedProcessing and KVRZNL6Processing, end to end on
 * recordings written by mtsynth for known earth models. The tests check apparent resistivity,
 * phase, tipper and coherence against those models. A static fixture processes one decimated
 * recording once and the tests share its output. Other tests cover remote-reference bias, warnings
 * for a singular reference, and which decimation tree is built for each level set. They also cover
 * how the drivers refuse bad schemes and bad channel files and how a one-level run starts. Setup
 * always calls setupChannel for each channel, then process, then reads getProcOutput and
 * getMtOutputs.
 */
#include "MtSynth.h"

#include "vtlib/base/VtException.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/DecimationTree_K712_Raw.h"
#include "vtlib/engine/DecimationTree_K712_TD150.h"
#include "vtlib/engine/DecimationTree_K712_TD2400.h"
#include "vtlib/engine/DecimationTree_K712_TD2400_Cont.h"
#include "vtlib/engine/DecimationTree_K712_TD24k.h"
#include "vtlib/engine/DecimationTree_K712_TD30.h"
#include "vtlib/engine/DecimationTree_K712_TD96k.h"
#include "vtlib/engine/KVRZNL6Processing.h"
#include "vtlib/engine/MTCoherence.h"
#include "vtlib/engine/MTK712DecimatedProcessing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace {
using cd = std::complex<double>;
// Converts the radian phases in MTOutParams to degrees.
constexpr double kDeg = 180.0 / 3.14159265358979323846;

// A unity response for every channel: no sensor or receiver stage applies.
SystemResponse* unityResponse(const std::map<ProcessingComponents, ChanParams>& channels) {
    // Returns a raw heap object that is handed straight to a driver's constructor; the tests never
    // delete it.
    return new SystemResponse(channels, PROCESS_WHITE_NOISE, true);
}

std::map<ProcessingComponents, ChanParams> channelsOf(const mtsynth::Recording& r,
                                                      std::initializer_list<ProcessingComponents> comps) {
    std::map<ProcessingComponents, ChanParams> out;
    for (ProcessingComponents c : comps)
        out[c] = mtsynth::chanParams(r, c);
    return out;
}

// Takes the map by value because setupChannel receives a non-const ChanParams& and may rewrite it,
// as the backslash test shows for tsPath.
template <typename Driver> void setUp(Driver& d, std::map<ProcessingComponents, ChanParams> channels) {
    for (auto& c : channels)
        d.setupChannel(c.first, c.second);
}

struct RunResult {
    std::map<double, CrossPowerAvgOut> averages;
    std::map<double, MTOutParams> mt;
};

// Copies both output maps, so the result stays valid after the driver goes out of scope.
template <typename Driver> RunResult results(Driver& d) {
    RunResult r;
    r.averages = d.getProcOutput();
    r.mt = d.getMtOutputs();
    return r;
}

// Frequencies whose average rests on at least `minEstimates` windows.
std::vector<double> wellSampled(const RunResult& r, uint64_t minEstimates) {
    std::vector<double> out;
    for (const auto& a : r.averages) {
        if (a.second.numEstimates >= minEstimates)
            out.push_back(a.first);
    }
    return out;
}

// Tolerances are 2 % of the model's apparent resistivity and 1 degree of phase, with the driver's
// phases converted from radians.
void expectResponse(const MTOutParams& o, double f, const mtsynth::Impedance& zxy,
                    const mtsynth::Impedance& zyx) {
    const double rhoXY = mtsynth::apparentResistivity(zxy(f), f),
                 rhoYX = mtsynth::apparentResistivity(zyx(f), f);
    EXPECT_NEAR(o.tensor.rhoXY, rhoXY, 0.02 * rhoXY) << f << " Hz";
    EXPECT_NEAR(o.tensor.rhoYX, rhoYX, 0.02 * rhoYX) << f << " Hz";
    EXPECT_NEAR(o.tensor.phsXY * kDeg, mtsynth::phaseDegrees(zxy(f)), 1.0) << f << " Hz";
    EXPECT_NEAR(o.tensor.phsYX * kDeg, mtsynth::phaseDegrees(zyx(f)), 1.0) << f << " Hz";
}

const mtsynth::Impedance kHalfSpace = [](double f) { return mtsynth::halfSpace(f, 100.0); };
const mtsynth::Impedance kTwoLayer = [](double f) { return mtsynth::twoLayer(f, 100.0, 10.0, 1000.0); };
// The tipper written into the decimated recording, which the tipper test compares against within
// 0.005.
const cd kTzx(0.2, 0.1), kTzy(-0.15, 0.05);

// One decimated recording (24 kHz segments every 600 s, 150 Hz and 30 Hz continuous, an
// hour, in 360-s files) whose Ex follows a 100 ohm m half-space and whose Ey follows
// 100 ohm m over 10 ohm m at 1 km, with a known tipper; processed once for the tests below.
class DecimatedRun : public testing::Test {
protected:
    // Runs once for the whole suite, so the slow hour-long processing is shared by every
    // DecimatedRun test.
    static void SetUpTestSuite() {
        dir = std::make_unique<orvtest::TempDir>("mtdec");
        mtsynth::Recording r(dir->path());
        mtsynth::Earth earth;
        earth.zxy = kHalfSpace;
        // Ey follows the negated two-layer impedance, which puts Zyx in the opposite quadrant to
        // Zxy.
        earth.zyx = [](double f) { return -kTwoLayer(f); };
        earth.tzx = kTzx, earth.tzy = kTzy;
        mtsynth::writeDecimated(r, orvtest::makeScheme(13, 0, 2, 0, true, true), 3601, earth, {});
        // Path of the 24 kHz level's third file. FilesShorterThanThePeriodGiveTheSameResult
        // expects it to hold only a 128-byte header.
        thirdSegmentFile = r.rec.decimatedFilePath(r.rec.channels[0], ".td_24k", 3);
        // Noise-free fields: the local magnetic channels serve as reference.
        const auto channels = channelsOf(r, {Ex, Ey, Hx, Hy, Hz});
        // Continuous levels cannot be read from second 0.
        MTK712DecimatedProcessing d(r.rec.start + 1, r.rec.start + 3601, MTProcessingParams(),
                                    unityResponse(channels), r.rec.decimationScheme);
        setUp(d, channels);
        d.process();
        run = std::make_unique<RunResult>(results(d));
        elapsed = d.elapsedSeconds;
    }
    static void TearDownTestSuite() {
        // The results are released before the temporary directory that held the recording.
        run.reset();
        dir.reset();
    }
    static std::unique_ptr<orvtest::TempDir> dir;
    static std::unique_ptr<RunResult> run;
    static unsigned elapsed;
    static std::string thirdSegmentFile;
};
std::unique_ptr<orvtest::TempDir> DecimatedRun::dir;
std::unique_ptr<RunResult> DecimatedRun::run;
unsigned DecimatedRun::elapsed = 0;
std::string DecimatedRun::thirdSegmentFile;

void setHeaderByte(const std::string& file, size_t offset, uint8_t value) {
    orvtest::patchFileBytes(file, offset, {value});
}

// Writes the value little-endian, low byte first.
void setHeaderU16(const std::string& file, size_t offset, uint16_t value) {
    orvtest::patchFileBytes(file, offset,
                            {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)});
}

// Only the start of the exception location is compared, so a location given without a ":line"
// suffix matches any line.
template <typename F> void expectThrow(F f, const std::string& location, VtExceptionType type) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << location;
    } catch (const VtException& e) {
        EXPECT_EQ(e.location.substr(0, location.size()), location) << e.message;
        EXPECT_EQ(e.type, type);
    }
}
} // namespace

TEST(MTModels, TwoLayerReferenceValues) {
    // Published two-layer curve points of 100 ohm m over 10 ohm m at 1000 m.
    const double f[] = {10, 1, 0.1}, rho[] = {83.58, 27.07, 14.20}, phase[] = {61.04, 62.11, 53.27};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mtsynth::apparentResistivity(kTwoLayer(f[i]), f[i]), rho[i], 0.005);
        EXPECT_NEAR(mtsynth::phaseDegrees(kTwoLayer(f[i])), phase[i], 0.005);
    }
    // A half-space's apparent resistivity equals its own resistivity at any frequency.
    EXPECT_NEAR(mtsynth::apparentResistivity(kHalfSpace(3.0), 3.0), 100.0, 1e-9);
}

TEST_F(DecimatedRun, ResistivityAndPhaseFollowTheEarthAtEveryWellSampledFrequency) {
    // The run spans 3600 s from start + 1, and the driver reports 3599 s processed.
    EXPECT_EQ(elapsed, 3599u) << "the synchronising gap and five blocks";
    // Only frequencies averaged over at least 40 windows are checked; the spread from about 0.1 Hz
    // to above 5 kHz shows that every level contributed.
    const std::vector<double> freqs = wellSampled(*run, 40);
    ASSERT_GT(freqs.size(), 60u);
    EXPECT_LT(freqs.front(), 0.11);
    EXPECT_GT(freqs.back(), 5000.0);
    for (double f : freqs) {
        const MTOutParams& o = run->mt.at(f);
        expectResponse(o, f, kHalfSpace, [](double x) { return -kTwoLayer(x); });
        EXPECT_LT(o.zSkew, 0.02) << f << " Hz";
    }
    // The two-layer curve points nearest 10, 1 and 0.1 Hz.
    for (double f : {9.375, 1.015625, 0.1015625})
        ASSERT_TRUE(run->mt.count(f)) << f;
}

TEST_F(DecimatedRun, TipperAndCoherencesOfNoiseFreeFields) {
    for (double f : wellSampled(*run, 40)) {
        const MTOutParams& o = run->mt.at(f);
        EXPECT_LT(std::abs(o.tipper.tzx - kTzx), 0.005) << f << " Hz";
        EXPECT_LT(std::abs(o.tipper.tzy - kTzy), 0.005) << f << " Hz";
        const MatrixMT& S = run->averages.at(f).matrix;
        EXPECT_NEAR(MTCoherence::multipleCoherence(S, Hy, Hx, Ex), 1.0, 0.005) << f << " Hz";
        EXPECT_NEAR(MTCoherence::multipleCoherence(S, Hx, Hy, Ey), 1.0, 0.005) << f << " Hz";
        // Hz was written as an exact tipper combination of Hx and Hy, so the tolerance here is
        // tighter than for the electric channels.
        EXPECT_NEAR(MTCoherence::multipleCoherence(S, Hx, Hy, Hz), 1.0, 1e-3) << f << " Hz";
    }
}

// Receivers also write files shorter than the period (the run above: 360-s files, 600-s
// period), so some files of the 24 kHz level hold no segment; the run reads past them and
// gives what the same data in one file per period gives.
TEST_F(DecimatedRun, FilesShorterThanThePeriodGiveTheSameResult) {
    // 128 bytes is the size of a file with a header and no data.
    ASSERT_EQ(orvtest::fileSize(thirdSegmentFile), 128u) << "file 3 should hold no segment";
    orvtest::TempDir onePerPeriod("mtdec600");
    mtsynth::Recording r(onePerPeriod.path());
    // One file per 600-s period, so no file of the 24 kHz level is empty.
    r.rec.decimatedSecondsPerFile = 600;
    mtsynth::Earth earth;
    earth.zxy = kHalfSpace;
    earth.zyx = [](double f) { return -kTwoLayer(f); };
    earth.tzx = kTzx, earth.tzy = kTzy;
    mtsynth::writeDecimated(r, orvtest::makeScheme(13, 0, 2, 0, true, true), 3601, earth, {});

    const auto channels = channelsOf(r, {Ex, Ey, Hx, Hy, Hz});
    MTK712DecimatedProcessing d(r.rec.start + 1, r.rec.start + 3601, MTProcessingParams(),
                                unityResponse(channels), r.rec.decimationScheme);
    setUp(d, channels);
    ASSERT_NO_THROW(d.process());
    const RunResult got = results(d);
    EXPECT_EQ(d.elapsedSeconds, elapsed);
    ASSERT_EQ(got.averages.size(), run->averages.size());
    for (const auto& a : run->averages) {
        const CrossPowerAvgOut& b = got.averages.at(a.first);
        EXPECT_EQ(b.numEstimates, a.second.numEstimates) << a.first << " Hz";
        EXPECT_EQ(b.numUsed, a.second.numUsed) << a.first << " Hz";
        // Matrices must match exactly, element for element, not just within a tolerance.
        EXPECT_TRUE(b.matrix == a.second.matrix) << a.first << " Hz";
    }
}

TEST(RawRun, RemoteReferenceStaysUnbiasedWhereTheSingleSiteEstimateIsBiasedLow) {
    // Independent noise of half the field's amplitude on the local Hx and Hy only; Rx and Ry
    // carry the clean field.
    orvtest::TempDir dir("mtraw");
    mtsynth::Recording r(dir.path());
    mtsynth::Options o;
    o.noiseOnH = 0.5;
    mtsynth::writeRaw(r, 24000, 30, mtsynth::oneDimensional(kHalfSpace), o);

    // Rx and Ry are the noise-free field, so using them as the reference keeps the local H noise
    // out of the estimate.
    const auto remote = channelsOf(r, {Ex, Ey, Hx, Hy, Rx, Ry});
    KVRZNL6Processing rr(r.rec.start, r.rec.start + 30, MTProcessingParams(), unityResponse(remote));
    setUp(rr, remote);
    rr.process();
    EXPECT_EQ(rr.elapsedSeconds, 30u);
    const RunResult withRemote = results(rr);

    // The single-site run uses the noisy local H as its own reference.
    const auto local = channelsOf(r, {Ex, Ey, Hx, Hy});
    KVRZNL6Processing ss(r.rec.start, r.rec.start + 30, MTProcessingParams(), unityResponse(local));
    setUp(ss, local);
    ss.process();
    const RunResult singleSite = results(ss);

    // 5000 windows per frequency keeps only bands with enough averaging for the mean to settle
    // within 1 %.
    const std::vector<double> freqs = wellSampled(withRemote, 5000);
    ASSERT_GT(freqs.size(), 10u);
    // Unbiased means right on average over the band: each frequency's remote-reference
    // estimate still scatters with the noise (by a per cent or two either way), which a
    // per-frequency 2 % bar would turn into a coin toss between compilers.
    double meanXY = 0, meanYX = 0;
    for (double f : freqs) {
        const MTOutParams& o = withRemote.mt.at(f);
        const double rho = mtsynth::apparentResistivity(kHalfSpace(f), f);
        // Each frequency adds its ratio divided by the frequency count, so the total is the mean
        // ratio over the band.
        meanXY += o.tensor.rhoXY / rho / double(freqs.size());
        meanYX += o.tensor.rhoYX / rho / double(freqs.size());
        EXPECT_NEAR(o.tensor.phsXY * kDeg, mtsynth::phaseDegrees(kHalfSpace(f)), 1.0) << f << " Hz";
        EXPECT_NEAR(o.tensor.phsYX * kDeg, mtsynth::phaseDegrees(-kHalfSpace(f)), 1.0) << f << " Hz";
        EXPECT_NEAR(o.tensor.rhoXY / rho, 1.0, 0.05) << f << " Hz";
        EXPECT_NEAR(o.tensor.rhoYX / rho, 1.0, 0.05) << f << " Hz";
        // |Z| shrinks by the magnetic signal's share of the power, 1 / 1.25.
        const double rhoSingle = singleSite.mt.at(f).tensor.rhoXY;
        // H noise at half the amplitude adds 0.25 to the magnetic power, so |Z| shrinks by 1 /
        // 1.25 = 0.8 and resistivity, which goes with |Z|^2, by 0.64.
        EXPECT_NEAR(rhoSingle / o.tensor.rhoXY, 0.64, 0.04) << f << " Hz";
    }
    EXPECT_NEAR(meanXY, 1.0, 0.01);
    EXPECT_NEAR(meanYX, 1.0, 0.01);
}

TEST(RawRun, AReferenceThatGivesNoImpedanceIsReportedOncePerRunAndNotForParallelSensors) {
    orvtest::TempDir dir("mtsingular");
    mtsynth::Recording r(dir.path());
    mtsynth::writeRaw(r, 24000, 10, mtsynth::oneDimensional(kHalfSpace), {});
    // Counts every occurrence of the word in the text, not lines; the search restarts one
    // character past each match.
    const auto lines = [](const std::string& text, const std::string& word) {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++n;
        return n;
    };
    struct Case {
        const char* what;
        ProcessType type;
        std::map<ProcessingComponents, ChanParams> channels;
        size_t warnings;
    };
    // The recording's Hz is zero (a 1-D earth): as the reference pair it makes every frequency
    // singular. Two parallel sensors record no field pair at all.
    auto deadReference = channelsOf(r, {Ex, Ey, Hx, Hy});
    // Both reference slots read the recording's Hz, which is zero for this 1-D earth, so every
    // frequency's reference is singular.
    deadReference[Rx] = deadReference[Ry] = mtsynth::chanParams(r, Hz);
    const Case cases[] = {{"dead reference", PROCESS_ORTHOGONAL, deadReference, 1},
                          {"parallel sensors", PROCESS_PARALLEL, channelsOf(r, {Hx, Hy}), 0},
                          {"remote reference", PROCESS_ORTHOGONAL, channelsOf(r, {Ex, Ey, Hx, Hy, Rx, Ry}), 0}};
    for (const Case& c : cases) {
        MTProcessingParams params;
        params.processType = c.type;
        KVRZNL6Processing d(r.rec.start, r.rec.start + 10, params, unityResponse(c.channels));
        testing::internal::CaptureStdout();
        setUp(d, c.channels);
        d.process();
        // Extra polls must not repeat the warning: a dead reference is reported once per run.
        for (int poll = 0; poll < 3; ++poll)
            d.getProcOutput();
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_GT(d.getMtOutputs().size(), 10u) << c.what;
        EXPECT_EQ(lines(printed, "impedance"), c.warnings) << c.what << ":\n" << printed;
        // Neither of these variant spellings may appear in the output.
        EXPECT_EQ(lines(printed, "impedence") + lines(printed, "admitance"), 0u) << c.what;
    }
}

TEST(MTK712DecimatedProcessing, RefusesSchemesItCannotHold) {
    MTProcessingParams p;
    // Every level at once: 96 kHz, 24 kHz, 2400 Hz, 150 Hz and 30 Hz.
    expectThrow(
        [&] {
            // A scheme with all five levels is refused; only the location prefix is checked.
            MTK712DecimatedProcessing(100, 200, p, nullptr, orvtest::makeScheme(13, 5, 2, 2, true, true));
        },
        "fdlib/MTK712DecimatedProcessing", VT_INVALID_DATA);
    expectThrow(
        [&] {
            MTK712DecimatedProcessing(100, 200, p, nullptr, orvtest::makeScheme(14, 0, 2, 0, true, false));
        },
        "fdlib/MTK712DecimatedProcessing:30", VT_INVALID_DATA);
}

TEST(MTK712DecimatedProcessing, ChoosesEachLevelsTreeByTheLevelsPresent) {
    using Tree = std::unique_ptr<DecimationTree_Base>;
    const DecimationLevel k96{".td_96k", 20, 96000, false, false}, k24{".td_24k", 2, 24000, false, false},
        k24c{".td_24k", 2, 24000, true, false}, k2400{".td_2400", 4, 2400, false, false},
        k2400c{".td_2400", 4, 2400, true, false}, k150{".td_150", 60, 150, true, true},
        k30{".td_30", 60, 30, true, true}, bin{".bin", 0, 24000, true, false};
    // The trees below share this table and the constructor arguments, so the only differences left
    // are each tree's type and depth.
    CalibrationLUT lut;
    // The trees the table calls for (the 96 kHz tree gets a tenth of the maximum input length).
    auto td96k = [&](TreeDepth d) {
        return
            [&, d] { return Tree(new DecimationTree_K712_TD96k(96000, 0, 'E', 50, lut, 960, true, 50, d)); };
    };
    auto td24k = [&](TreeDepth d) {
        return
            [&, d] { return Tree(new DecimationTree_K712_TD24k(24000, 0, 'E', 50, lut, 9600, true, 50, d)); };
    };
    auto td2400 = [&](TreeDepth d) {
        return
            [&, d] { return Tree(new DecimationTree_K712_TD2400(2400, 0, 'E', 50, lut, 9600, true, 50, d)); };
    };
    auto raw = [&] { return Tree(new DecimationTree_K712_Raw(24000, 0, 'E', 50, lut, 9600, true, 50)); };
    auto cont = [&] {
        return Tree(new DecimationTree_K712_TD2400_Cont(2400, 0, 'E', 50, lut, 9600, true, 50));
    };
    auto td150 = [&] { return Tree(new DecimationTree_K712_TD150(150, 0, 'E', 50, lut, 9600, true)); };
    auto td30 = [&] { return Tree(new DecimationTree_K712_TD30(30, 0, 'E', 50, lut, 9600, true)); };
    struct Case {
        std::vector<DecimationLevel> levels;
        unsigned index;
        std::function<Tree()> expected;
    } cases[] = {
        {{k96, k24, k150}, 0, td96k(TREE_DEPTH_3)},
        {{k96, k24, k150}, 1, td24k(TREE_DEPTH_1)},
        {{k96, k24, k150}, 2, td150},
        {{k96, k2400, k30}, 0, td96k(TREE_DEPTH_2)},
        {{k96, k30}, 0, td96k(TREE_DEPTH_0)},
        {{k96, k150}, 0, td96k(TREE_DEPTH_1)},
        {{k24, k2400, k30}, 0, td24k(TREE_DEPTH_2)},
        {{k24, k2400, k30}, 1, td2400(TREE_DEPTH_0)},
        {{k24, k2400, k30}, 2, td30},
        {{k24, k30}, 0, td24k(TREE_DEPTH_0)},
        {{k2400, k150}, 0, td2400(TREE_DEPTH_1)},
        {{k24c, k150}, 0, raw},
        {{k2400c, k30}, 0, cont},
        {{bin}, 0, raw},
    };
    auto frequencies = [](const DecimationTree_Base& t) {
        std::vector<double> f;
        for (const auto& e : t.getEstimationParams())
            f.push_back(e.first);
        return f;
    };
    for (const Case& c : cases) {
        const DecimationLevel& l = c.levels[c.index];
        SCOPED_TRACE(l.fileExtension + " of " + std::to_string(c.levels.size()) + " levels");
        // Builds the tree for level c.index of the set, which is what process uses for that level.
        const Tree got = MTK712DecimatedProcessing::instantiateDecimationTree(
            c.levels, c.index, l.samplingRate, 0.0, 'E', 50, lut, 9600, true, 50);
        const Tree want = c.expected();
        const DecimationTree_Base &g = *got, &w = *want;
        // Both the dynamic type and the estimation frequencies must match, since two depths of one
        // tree type differ only in the frequencies.
        EXPECT_EQ(typeid(g), typeid(w));
        EXPECT_EQ(frequencies(g), frequencies(w));
    }
}

TEST(MTK712DecimatedProcessing, ChecksTheChannelFilesBeforeReading) {
    orvtest::TempDir dir("mtdecerr");
    mtsynth::Recording r(dir.path());
    r.rec.durationSeconds = 120;
    const uint32_t scheme = orvtest::makeScheme(1, 0, 2, 0, true, false);
    mtsynth::writeDecimated(r, scheme, 120, mtsynth::oneDimensional(kHalfSpace), {});
    auto channels = channelsOf(r, {Ex, Ey, Hx, Hy});
    MTK712DecimatedProcessing d(r.rec.start + 1, r.rec.start + 100, MTProcessingParams(),
                                unityResponse(channels), scheme);
    ChanParams missing = channels[Ex];
    // A path that does not exist is refused when the channel is set up, before any reading.
    missing.tsPath += "X";
    expectThrow([&] { d.setupChannel(Ex, missing); }, "fdlib/MTK712DecimatedProcessing:55", VT_INVALID_DATA);
    // A first file of the last level that is not of the decimated type.
    setHeaderByte(r.rec.decimatedFilePath(r.rec.channels[Ey], ".td_150", 1), 0, 1);
    expectThrow([&] { d.setupChannel(Ey, channels[Ey]); }, "fdlib/MTK712DecimatedProcessing:64",
                VT_INVALID_DATA);
    // Backslashes in the prefix are the caller's separators.
    ChanParams windows = channels[Hx];
    std::replace(windows.tsPath.begin(), windows.tsPath.end(), '/', '\\');
    EXPECT_NO_THROW(d.setupChannel(Hx, windows));
    // setupChannel rewrites the caller's tsPath in place, so after the call it equals the
    // forward-slash form.
    EXPECT_EQ(windows.tsPath, channels[Hx].tsPath);
}

TEST(MTK712DecimatedProcessing, OneLevelRunStartingAfterTheCommonStartIsNotSkipped) {
    // A single continuous 150 Hz level whose corrections put every channel's start 20 s before
    // the run's start: the run must read from its start, not wrap the gap below zero.
    orvtest::TempDir dir("mtone");
    mtsynth::Recording r(dir.path());
    const uint32_t scheme = orvtest::makeScheme(6, 0, 0, 0, true, false); // 10-s period
    mtsynth::writeDecimated(r, scheme, 260, mtsynth::oneDimensional(kHalfSpace), {});
    auto channels = channelsOf(r, {Ex, Ey, Hx, Hy});
    for (auto& c : channels)
        c.second.levelTimeCorrections = {20};
    MTK712DecimatedProcessing d(r.rec.start + 10, r.rec.start + 210, MTProcessingParams(),
                                unityResponse(channels), scheme);
    setUp(d, channels);
    testing::internal::CaptureStdout();
    d.process();
    testing::internal::GetCapturedStdout();
    // 210 - 10 = 200 s processed.
    EXPECT_EQ(d.elapsedSeconds, 200u);
    ASSERT_TRUE(d.crossPowerSegments.count(9.375));
    // 200 s at a 10-s period gives 20 segments at 9.375 Hz.
    EXPECT_EQ(d.crossPowerSegments.at(9.375).size(), 20u);
}

TEST(KVRZNL6Processing, ChecksTheChannelFilesBeforeReading) {
    orvtest::TempDir dir("mtrawerr");
    mtsynth::Recording r(dir.path());
    mtsynth::writeRaw(r, 24000, 10, mtsynth::oneDimensional(kHalfSpace), {});
    auto channels = channelsOf(r, {Ex, Ey, Hx, Hy});
    KVRZNL6Processing d(r.rec.start, r.rec.start + 10, MTProcessingParams(), unityResponse(channels));
    // A raw run's block is 10 s, whatever the run length.
    EXPECT_EQ(d.getBlockSeconds(), 10u);

    ChanParams missing = channels[Ex];
    missing.tsPath += "X";
    expectThrow([&] { d.setupChannel(Ex, missing); }, "fdlib/KVRZNL6Processing:22", VT_INVALID_DATA);
    d.setupChannel(Ex, channels[Ex]);
    EXPECT_EQ(d.getSamplingRate(), 24000.0);

    // The sampling rate's mantissa at offset 59: 48000 Hz.
    const std::string ey = r.rec.rawFilePath(r.rec.channels[Ey], 1);
    // The file's rate no longer matches the 24000 Hz taken from Ex, so Ey is refused.
    setHeaderU16(ey, 59, 48000);
    expectThrow([&] { d.setupChannel(Ey, channels[Ey]); }, "fdlib/KVRZNL6Processing:31", VT_INVALID_DATA);
    // Restores the rate so the next refusal comes only from the level byte.
    setHeaderU16(ey, 59, 24000);
    // A decimated level in the header, although the rate matches.
    setHeaderByte(ey, 67, 1);
    expectThrow([&] { d.setupChannel(Ey, channels[Ey]); }, "fdlib/KVRZNL6Processing:36", VT_INVALID_DATA);
}
