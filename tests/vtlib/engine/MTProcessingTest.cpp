/*
 * Tests the MTProcessing engine through FakeDriver, a driver that creates each block's windows
 * from random magnetic fields and a chosen tensor instead of reading files. It turns the windows
 * by each sensor's azimuth plus the declination. The tests cover how channel sets fill the seven
 * matrix slots and the warnings and refusals at setup. They also check the rotation to true north,
 * that cross powers equal the exact outer product, how windows are pooled by the divider, the
 * estimate-count cap, early end of data and robust templates. The last tests show that
 * getProcOutput, polled from another thread, never waits past pollWaitLimit and returns once the
 * run is cancelled.
 */
#include "MtSynth.h"

#include "vtlib/base/VtException.h"
#include "vtlib/engine/MTProcessing.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/engine/Robust.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace {
constexpr double kPi = 3.14159265358979323846;
using cd = std::complex<double>;
using EstimateMap = MTProcessing::EstimateMap;

// A driver without files: every block of every level gets `perBlock` windows at each
// frequency, whose fields follow `tensor` in true-north axes and are seen by sensors turned
// by their azimuth plus the declination.
class FakeDriver : public MTProcessing {
public:
    // Sets the fields a real driver would take from its files: the block length, the number of
    // levels and the index of the last level.
    FakeDriver(unsigned start, unsigned stop, MTProcessingParams p, unsigned block = 10, unsigned levels = 1)
        : MTProcessing(start, stop, std::move(p), nullptr, false) {
        blockSeconds = block;
        numLevels = levels;
        lastLevel = levels - 1;
    }
    using MTProcessing::cpDivider;
    using MTProcessing::populateCPDivider;

    // Gives each channel a fresh estimate map and keeps its azimuth for put. Setting a channel
    // twice replaces its map and triggers the engine's warning.
    void setupChannel(ProcessingComponents c, ChanParams& p) override {
        channelEstimates[c] = std::make_shared<EstimateMap>();
        azimuths[c] = p.azimuth;
        setupExtraChannelData(c, p.recStartTime, p.azimuth, p.invert);
    }
    void setup(std::initializer_list<ProcessingComponents> comps, double azimuth = 0.0) {
        for (ProcessingComponents c : comps) {
            ChanParams p;
            p.azimuth = azimuth;
            setupChannel(c, p);
        }
    }

    // Zxx, Zxy, Zyx, Zyy in true-north axes; the default gives Zxy = 5 + 5i, the value checked
    // after the robust run.
    std::array<cd, 4> tensor{cd(0), cd(5, 5), cd(-5, -5), cd(0)};
    std::vector<double> frequencies{1.0, 2.0};
    unsigned perBlock = 2;
    unsigned blocksAvailable = 1000000;
    std::function<void(unsigned block)> onBlock;
    unsigned blocksRead = 0;

protected:
    // Called by the engine once per level. When blocksAvailable is reached it reports end of data
    // and returns false. Otherwise it refills every channel with perBlock windows per frequency.
    bool acquireSamplesAndEstimates(unsigned level, bool* endOfData) override {
        if (blocksRead >= blocksAvailable) {
            *endOfData = true;
            checkForCompleteProcessing();
            return false;
        }
        // Only level 0 runs the hook, so it fires once per block even with several levels.
        if (onBlock && level == 0)
            onBlock(blocksRead);
        // Clears the previous block's windows so each call holds only the current block.
        for (auto& ce : channelEstimates)
            ce.second->clear();
        for (double f : frequencies) {
            for (unsigned k = 0; k < perBlock; ++k) {
                const cd hn = cg(), he = cg();
                const cd en = tensor[0] * hn + tensor[1] * he, ee = tensor[2] * hn + tensor[3] * he;
                put(Ex, Ey, en, ee, f);
                put(Hx, Hy, hn, he, f);
                // The reference pair carries the clean H, identical to the local H.
                put(Rx, Ry, hn, he, f);
                if (channelEstimates.count(Hz))
                    (*channelEstimates[Hz])[f].push_back(0.3 * hn);
            }
        }
        // blocksRead advances only at the last level, so every level of one block sees the same
        // block index.
        if (level == lastLevel)
            ++blocksRead;
        *endOfData = false;
        return true;
    }

private:
    cd cg() { return cd(g(rng), g(rng)); }
    // The pair as the turned sensors see it (the engine turns it back).
    void put(ProcessingComponents a, ProcessingComponents b, cd north, cd east, double f) {
        const auto az = azimuths.find(a);
        // Parallel process types turn by the declination alone, so the channel azimuth is ignored
        // there.
        const double theta = isParallelProcessType(processType)
                                 ? declination
                                 : (az != azimuths.end() ? az->second : 0.0) + declination;
        const double c = std::cos(theta), s = std::sin(theta);
        if (channelEstimates.count(a))
            (*channelEstimates[a])[f].push_back(north * c + east * s);
        if (channelEstimates.count(b))
            (*channelEstimates[b])[f].push_back(-north * s + east * c);
    }
    std::map<ProcessingComponents, double> azimuths;
    // A fixed seed makes every run draw the same fields.
    std::mt19937_64 rng{5};
    std::normal_distribution<double> g{0.0, 1.0};
};

MTProcessingParams params(int16_t referenceType = 1, ProcessType type = PROCESS_ORTHOGONAL,
                          double declination = 0.0) {
    MTProcessingParams p;
    p.referenceType = referenceType;
    p.processType = type;
    p.declination = declination;
    return p;
}

std::string capture(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

template <typename F> void expectThrow(F f, const std::string& location, VtExceptionType type) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << location;
    } catch (const VtException& e) {
        // Unlike the drivers' helper, this one needs the full location, line included.
        EXPECT_EQ(e.location, location);
        EXPECT_EQ(e.type, type);
    }
}
} // namespace

TEST(MTProcessing, ChannelSetsFillTheMatrixSlots) {
    using S = std::array<ProcessingComponents, 7>;
    struct Case {
        const char* what;
        std::vector<ProcessingComponents> channels;
        int16_t reference;
        ProcessType type;
        S slots;
        // If set, checkProcessingParams must throw at this location. Slot 238 throws
        // VT_INVALID_ARGUMENT and every other location VT_INVALID_INPUT.
        const char* error; // location, or null
    } cases[] = {
        {"local magnetic reference",
         {Ey, Ex, Hy, Hx},
         1,
         PROCESS_ORTHOGONAL,
         {Ex, Ey, Hx, Hy, Hy, Hx, Hy},
         nullptr},
        {"local electric reference",
         {Ex, Ey, Hx, Hy, Hz},
         0,
         PROCESS_WHITE_NOISE,
         {Ex, Ey, Hx, Hy, Hz, Ex, Ey},
         nullptr},
        {"remote reference ignores the type",
         {Ex, Ey, Hx, Hy, Hz, Rx, Ry},
         2,
         PROCESS_ORTHOGONAL,
         {Ex, Ey, Hx, Hy, Hz, Rx, Ry},
         nullptr},
        {"parallel fills gaps with the first",
         {Hy, Hx},
         9,
         PROCESS_PARALLEL,
         {Hx, Hx, Hx, Hy, Hx, Hx, Hx},
         nullptr},
        {"invalid reference type", {Ex, Ey, Hx, Hy, Rx}, 2, PROCESS_ORTHOGONAL, {}, "fdlib/MTProcessing:238"},
        {"three channels", {Ex, Ey, Hx}, 1, PROCESS_ORTHOGONAL, {}, "fdlib/MTProcessing:177"},
        {"no Hy", {Ex, Ey, Hx, Hz}, 1, PROCESS_ORTHOGONAL, {}, "fdlib/MTProcessing:209"},
        {"one parallel channel", {Hx}, 1, PROCESS_PARALLEL_WHITE_NOISE, {}, "fdlib/MTProcessing:174"},
        {"unknown channel", {Ex, Ey, Hx, Hy, REx}, 1, PROCESS_ORTHOGONAL, {}, "fdlib/MTProcessing:205"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDriver d(0, 100, params(c.reference, c.type));
        for (ProcessingComponents comp : c.channels) {
            ChanParams p;
            d.setupChannel(comp, p);
        }
        if (c.error) {
            expectThrow([&] { d.checkProcessingParams(); }, c.error,
                        std::string(c.error) == "fdlib/MTProcessing:238" ? VT_INVALID_ARGUMENT
                                                                         : VT_INVALID_INPUT);
        } else {
            EXPECT_TRUE(d.checkProcessingParams());
            // The seven slots are Ex, Ey, Hx, Hy, Hz and the two reference channels, in that
            // order, whatever order the channels were set up in.
            EXPECT_EQ(d.getComponentSlots(), c.slots);
        }
    }
}

TEST(MTProcessing, SetUpWarningsAndRefusals) {
    // A run whose stop equals its start is refused in the constructor.
    expectThrow([] { FakeDriver(100, 100, params()); }, "fdlib/MTProcessing:21", VT_INVALID_PARAMETER);
    // A declination of exactly pi / 2 passes silently, while 1.6 is just above it and prints a
    // warning.
    EXPECT_EQ(capture([] { FakeDriver(0, 10, params(1, PROCESS_ORTHOGONAL, kPi / 2)); }), "");
    EXPECT_NE(capture([] {
                  FakeDriver(0, 10, params(1, PROCESS_ORTHOGONAL, 1.6));
              }).find("Declination out of range"),
              std::string::npos);

    FakeDriver d(0, 100, params());
    EXPECT_EQ(capture([&] { d.setup({Ex}, kPi / 4); }), "");
    // 0.8 is just over pi / 4 and gets a warning; pi / 4 itself does not.
    EXPECT_EQ(capture([&] { d.setup({Ey}, 0.8); }),
              "Warning: Channel 1 azimuth exceeded limit, processing result may not be meaningful.\n");
    EXPECT_EQ(capture([&] { d.setup({Ex}); }),
              "Warning: Channel has been set more than once, some memory leaked.");
    // Ex set a second time still counts as one channel.
    EXPECT_EQ(d.getChannels().size(), 2u);
}

TEST(MTProcessing, EstimatesAreRotatedToTrueNorth) {
    // A 2-D earth seen by sensors turned by azimuth + declination gives the true-north tensor.
    const std::array<cd, 4> trueNorth{cd(1, 0.5), cd(6, 5), cd(-3, -4), cd(-0.5, 0.2)};
    struct Case {
        ProcessType type;
        double azimuth, declination;
    } cases[] = {
        {PROCESS_ORTHOGONAL, 0.3, 0.1}, {PROCESS_ORTHOGONAL, -0.2, 0.2}, {PROCESS_PARALLEL, 0.5, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.azimuth);
        FakeDriver d(0, 50, params(1, c.type, c.declination));
        d.tensor = trueNorth;
        // The same azimuth for every channel.
        d.setup({Ex, Ey, Hx, Hy, Hz, Rx, Ry}, c.azimuth);
        d.process();
        d.getProcOutput();
        const MTOutParams& out = d.getMtOutputs().at(1.0);
        // Each element of the recovered tensor is checked against the true-north one within 1e-9.
        EXPECT_LT(std::abs(out.tensor.zxx - trueNorth[0]), 1e-9);
        EXPECT_LT(std::abs(out.tensor.zxy - trueNorth[1]), 1e-9);
        EXPECT_LT(std::abs(out.tensor.zyx - trueNorth[2]), 1e-9);
        EXPECT_LT(std::abs(out.tensor.zyy - trueNorth[3]), 1e-9);
    }
}

// The cross-power matrices are X X^H of the rotated estimates, to the bit.
TEST(MTProcessing, CrossPowersAreTheOuterProductToTheBit) {
    std::mt19937 rng(5);
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<cd> in[7];
    for (auto& v : in)
        for (int k = 0; k < 50; ++k)
            v.emplace_back(g(rng) * 1e-3, g(rng) * 1e3);
    for (double azimuth : {0.0, 0.3}) {
        SCOPED_TRACE(azimuth);
        FakeDriver d(0, 50, params(1, PROCESS_ORTHOGONAL, 0.1));
        d.setup({Ex, Ey, Hx, Hy, Hz, Rx, Ry}, azimuth);
        std::vector<MatrixMT> out;
        d.assembleXPowMatrices(&in[0], &in[1], &in[2], &in[3], &in[4], &in[5], &in[6], out);
        ASSERT_EQ(out.size(), 50u);
        for (size_t k = 0; k < out.size(); ++k) {
            Eigen::Matrix<cd, 7, 1> X;
            d.rotateToTrueN(azimuth, in[0][k], in[1][k], X(0), X(1));
            d.rotateToTrueN(azimuth, in[2][k], in[3][k], X(2), X(3));
            X(4) = in[4][k];
            d.rotateToTrueN(azimuth, in[5][k], in[6][k], X(5), X(6));
            // X X^H, which the engine's matrices must match exactly, bit for bit.
            const MatrixMT expected = X * X.adjoint();
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 7; ++j) {
                    ASSERT_EQ(out[k](i, j).real(), expected(i, j).real()) << k << " " << i << " " << j;
                    ASSERT_EQ(out[k](i, j).imag(), expected(i, j).imag()) << k << " " << i << " " << j;
                }
        }
    }
}

TEST(MTProcessing, BatchesArePooledByTheDividerUntilTheRunsLastBlock) {
    // Two windows a block complete a batch; with divider 3 every third batch emits.
    struct Case {
        unsigned stop;
        std::vector<uint16_t> segmentEstimates;
    } cases[] = {{70, {6, 6, 2}}, {75, {6, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        FakeDriver d(0, c.stop, params());
        d.frequencies = {4.0};
        d.cpDivider[0][4.0] = 3;
        d.setup({Ex, Ey, Hx, Hy});
        // Polling before the run must not block or change the result.
        d.getProcOutput();
        d.process();
        std::vector<uint16_t> counts;
        // Every emitted segment has level 0, weight 1 and is enabled.
        for (const CrossPowerOut_t& r : d.crossPowerSegments[4.0]) {
            // Fields of the packed record are copied out: the assertions take references.
            const uint16_t estimates = r.numEstimates, level = r.level;
            const double weight = r.weight;
            const uint8_t enabled = r.enabled;
            counts.push_back(estimates);
            EXPECT_EQ(level, 0);
            EXPECT_EQ(weight, 1.0);
            EXPECT_EQ(enabled, 1);
        }
        EXPECT_EQ(counts, c.segmentEstimates);
        const double time = d.crossPowerSegments[4.0].front().time;
        // With blocks at 0, 10 and 20 s, the first segment is emitted with the third block's time,
        // 20 s.
        EXPECT_EQ(time, 20.0) << "the time of the emitting block";
        EXPECT_EQ(d.elapsedSeconds, 70u);
    }
}

TEST(MTProcessing, DividersKeepLongRunsNearTheSegmentLimit) {
    // Without synchronisation and one level: blocks = ceil(duration / block).
    struct Case {
        unsigned blocks;
        double maxEstimates;
        unsigned divider;
    } cases[] = {{17280, 5, 1}, {34560, 5, 2}, {86400, 5, 5}, {86400, 1, 3} /* 86400 / 2 / 17280 = 2.5 */};
    for (const Case& c : cases) {
        FakeDriver d(0, c.blocks * 10, params());
        d.populateCPDivider({{{8.0, c.maxEstimates}}}, {0});
        EXPECT_EQ(d.getCpDivider()[0].at(8.0), c.divider) << c.blocks << " blocks, " << c.maxEstimates;
    }
    FakeDriver d(0, 100, params(), 10, 2);
    expectThrow(
        [&] {
            d.populateCPDivider({{{8.0, 1.0}}}, {60, 60});
        },
        "fdlib/MTProcessing:568", VT_INVALID_DATA);
}

TEST(MTProcessing, EstimateCountsAboveTheRecordFieldAreCapped) {
    FakeDriver d(0, 10, params());
    d.frequencies = {100.0};
    // 70000 windows in one segment exceed the 65535 an unsigned 16-bit count can hold.
    d.perBlock = 70000;
    d.setup({Ex, Ey, Hx, Hy});
    const std::string printed = capture([&] { d.process(); });
    EXPECT_NE(printed.find("Warning: counter overflow! Number of estimates may not be saved properly."),
              std::string::npos);
    ASSERT_EQ(d.crossPowerSegments[100.0].size(), 1u);
    const unsigned estimates = d.crossPowerSegments[100.0][0].numEstimates; // packed field
    // The count saturates at 65535 instead of wrapping around.
    EXPECT_EQ(estimates, 65535u);
}

TEST(MTProcessing, DataEndingEarlyAbortsButKeepsTheSegments) {
    FakeDriver d(0, 100, params());
    // Three of the run's ten blocks are available, so the data ends early.
    d.blocksAvailable = 3;
    d.setup({Ex, Ey, Hx, Hy});
    try {
        d.process();
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "Time Series could not be read properly.\n\nProcessing aborted.");
        EXPECT_EQ(e.location, "fdlib/MTProcessing:661");
        EXPECT_EQ(e.type, VT_PROCESSING_INCOMPLETE);
    }
    // The three blocks read still count: 30 s, three segments and three segments in the average.
    EXPECT_EQ(d.elapsedSeconds, 30u);
    EXPECT_EQ(d.crossPowerSegments[1.0].size(), 3u);
    EXPECT_EQ(d.getProcOutput().at(1.0).numTotal, 3u);

    // Ending within the last block that fits is a normal end.
    FakeDriver last(0, 100, params());
    // Nine blocks of a 100-s run end the run normally rather than aborting it.
    last.blocksAvailable = 9;
    last.setup({Ex, Ey, Hx, Hy});
    EXPECT_NO_THROW(last.process());
    EXPECT_EQ(last.crossPowerSegments[1.0].size(), 9u);
}

TEST(MTProcessing, AveragesAndRobustTemplatesAfterTheRun) {
    MTProcessingParams p = params();
    RobustMetadata a, b;
    a.name = "strict", a.threshold = 0.999, a.maxRejectionRatio = 0.2;
    b.name = "loose", b.algorithm = ROBUST_ORDINARY_COHERENCE, b.isDefault = true;
    p.robustTemplates = {a, b};
    FakeDriver d(0, 300, p);
    d.setup({Ex, Ey, Hx, Hy});
    bool refusedWhileRunning = false;
    d.onBlock = [&](unsigned block) {
        if (block == 5)
            refusedWhileRunning = !d.runRobustTemplates();
    };
    EXPECT_TRUE(d.getProcOutput().empty()) << "nothing emitted before the run";
    d.process();
    EXPECT_TRUE(refusedWhileRunning);

    const auto& avg = d.getProcOutput();
    ASSERT_EQ(avg.size(), 2u);
    const CrossPowerAvgOut& one = avg.at(1.0);
    // 300 s in 10-s blocks gives 30 segments, each of 2 windows, so 60 estimates.
    EXPECT_EQ(one.numTotal, 30u);
    EXPECT_EQ(one.numUsed, 30u);
    EXPECT_EQ(one.numEstimates, 60u);
    // The emitted average matches averageMatrix of the stored segment matrices within 1e-12 of its
    // norm.
    EXPECT_LT((one.matrix - averageMatrix(d.getSegmentMatrices().at(1.0))).norm(), 1e-12 * one.matrix.norm());
    EXPECT_LT(std::abs(d.getMtOutputs().at(1.0).tensor.zxy - cd(5, 5)), 1e-9);
    EXPECT_EQ(d.getAvgCrossPowersWithoutRobust().size(), 2u);

    EXPECT_TRUE(d.runRobustTemplates());
    ASSERT_EQ(d.robustResults.size(), 2u);
    EXPECT_EQ(d.robustResults[0].first.name, "strict");
    EXPECT_TRUE(d.robustResults[1].first.isDefault);
    // The default template keeps all 30 segments at 2 Hz.
    EXPECT_EQ(d.robustResults[1].second.at(2.0).size(), 30u);

    // A cancelled run applies nothing.
    FakeDriver cancelled(0, 300, p);
    cancelled.setup({Ex, Ey, Hx, Hy});
    // With stopRequested set before process starts, runRobustTemplates still returns true but
    // produces no results.
    cancelled.stopRequested = true;
    cancelled.process();
    EXPECT_TRUE(cancelled.runRobustTemplates());
    EXPECT_TRUE(cancelled.robustResults.empty());
}

TEST(MTProcessing, PollingFromAnotherThreadNeverWaitsPastItsLimit) {
    using clock = std::chrono::steady_clock;
    FakeDriver d(0, 2000, params());
    d.setup({Ex, Ey, Hx, Hy});
    // Quick blocks, then one slow block in the middle.
    d.onBlock = [](unsigned block) {
        // Block 100 takes 1.5 s, long enough that a poll waiting on it would be seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(block == 100 ? 1500 : 1));
    };

    // Not started: no wait. The limit is set far above the bound checked, so a wait would show
    // even on a loaded machine.
    d.pollWaitLimit = std::chrono::milliseconds(3000);
    auto t0 = clock::now();
    d.getProcOutput();
    EXPECT_LT(clock::now() - t0, std::chrono::milliseconds(1000));

    d.pollWaitLimit = std::chrono::milliseconds(20);

    std::thread worker([&] { d.process(); });
    size_t lastTotal = 0, polls = 0, fresh = 0;
    auto longest = clock::duration::zero();
    // Polls until the run has covered all 2000 s; the poll cap only bounds the loop.
    while (d.elapsedSeconds < 2000 && polls < 100000) {
        t0 = clock::now();
        const auto& avg = d.getProcOutput();
        const auto& plain = d.getAvgCrossPowersWithoutRobust();
        longest = std::max(longest, clock::now() - t0);
        ++polls;
        if (avg.count(2.0)) {
            const size_t total = avg.at(2.0).numTotal;
            EXPECT_GE(total, lastTotal) << "results never go back";
            // Counts polls that saw new data, showing that results arrive during the run.
            fresh += total > lastTotal;
            lastTotal = total;
            EXPECT_EQ(plain.count(2.0), 1u);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    worker.join();
    EXPECT_GT(fresh, 10u) << "polls do see the run progress";
    // Two polls of at most 20 ms each, with generous slack for a loaded machine; the slow block
    // lasts 1.5 s.
    EXPECT_LT(longest, std::chrono::milliseconds(1000)) << "a poll waited through the slow block";

    // Finished: no wait, and the final results.
    d.pollWaitLimit = std::chrono::milliseconds(3000);
    t0 = clock::now();
    // 2000 s in 10-s blocks gives 200 segments.
    EXPECT_EQ(d.getProcOutput().at(2.0).numTotal, 200u);
    EXPECT_LT(clock::now() - t0, std::chrono::milliseconds(1000));
}

TEST(MTProcessing, CancellingReleasesAParkedOrPollingSide) {
    FakeDriver d(0, 100000, params());
    d.pollWaitLimit = std::chrono::seconds(10);
    d.setup({Ex, Ey, Hx, Hy});
    std::atomic<bool> inSlowBlock{false};
    d.onBlock = [&](unsigned block) {
        if (block == 3) {
            inSlowBlock = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    };
    std::thread worker([&] { d.process(); });
    while (!inSlowBlock)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set while the worker is inside block 3's 200 ms sleep.
    d.stopRequested = true;
    const auto t0 = std::chrono::steady_clock::now();
    d.getProcOutput(); // the worker will not park any more: the poll ends with the run
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    worker.join();
    // Blocks 0 to 3 finish before the stop takes effect, so the average holds four segments.
    EXPECT_EQ(d.getProcOutput().at(1.0).numTotal, 4u);
}
