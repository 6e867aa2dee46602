// Per-block processing must not allocate: this executable counts every allocation (and its
// bytes) made while a counting scope is open.
#include "support/SyntheticRecording.h"

#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/engine/DecimationTree_K712_Raw.h"
#include "vtlib/engine/DecimationTree_K712_TD150.h"
#include "vtlib/dsp/Decimator.h"
#include "vtlib/dsp/Estimator.h"
#include "vtlib/dsp/FilterFIRGeneric.h"
#include "vtlib/dsp/FirTables.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/RDK712RawTSSteamer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
// operator new counts only while a CountAllocations scope is alive; atomics let allocations from
// any thread be counted without a data race.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> allocatedBytes{0};

// Opening a scope zeroes both counters and closing it stops counting, so scopes must not nest: an
// inner scope would reset the outer one's counts and end its counting.
struct CountAllocations {
    CountAllocations() {
        allocations = 0;
        allocatedBytes = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
    long count() const { return allocations.load(); }
    long bytes() const { return allocatedBytes.load(); }
};
} // namespace

// Kept out of line, so the compiler does not pair an inlined new with free().
[[gnu::noinline]] void* operator new(std::size_t n) {
    // The count comes before malloc, so a request that fails is still counted.
    if (counting) {
        ++allocations;
        allocatedBytes += long(n);
    }
    // A zero-byte request becomes one byte, so new still returns a distinct non-null pointer.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Both plain and sized delete free with std::free, matching the malloc in new.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {
// A deterministic, non-periodic test signal that uses no random generator; it is built before any
// counting starts.
std::vector<double> noise(size_t n) {
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::sin(0.1 * i) * std::cos(0.0037 * i * i);
    return x;
}
} // namespace

TEST(NoAllocation, StagesAndEstimatorsProcessWithoutAllocating) {
    const CalibrationLUT noCal;
    const std::vector<double> x = noise(24000);
    // Everything is constructed before the scope opens, so only the process_buffer calls are
    // counted.
    Decimator dec(FIR_61_DIV2, 61, 24000, 2, 1, 2400);
    Decimator acc(FIR_61_DIV2, 61, 24000, 2, 3, 2400);
    FilterFIRGeneric fir(FIR_35_DIV2, 35, 24000, 2400, "");
    Estimator est(60, 24000, 2400, 0.5, 'H', 0, noCal, false, Estimator::SpectralDensity);
    Estimator shortHop(24, 24000, 2400, 0.999, 'H', 0, noCal, false, {10, 3, 7, 1, 9},
                       Estimator::PeakAmplitude);
    size_t produced = 0;
    {
        CountAllocations scope;
        // Runs 24000 samples through in ten blocks of 2400.
        for (size_t pos = 0; pos + 2400 <= x.size(); pos += 2400) {
            produced += dec.process_buffer(x.data() + pos, 2400).size();
            produced += acc.process_buffer(x.data() + pos, 2400).size();
            produced += fir.process_buffer(x.data() + pos, 2400).size();
            produced += est.process_buffer(x.data() + pos, 2400).size();
            produced += shortHop.process_buffer(x.data() + pos, 2400).size();
        }
        EXPECT_EQ(scope.count(), 0);
    }
    // Guards against a pass where the stages produced nothing at all.
    EXPECT_GT(produced, 0u);
}

TEST(NoAllocation, TreesAllocateOnlyWhenTheCallersMapGrows) {
    const CalibrationLUT noCal;
    DecimationTree_K712_Raw raw(24000, 1, 'H', 0, noCal, 24000, false, 50);
    DecimationTree_K712_TD150 td150(150, 1e-3, 'H', 0, noCal, 1500, false);
    for (auto* tree : std::vector<DecimationTree_Base*>{&raw, &td150}) {
        // One block of the root's maximum input length is fed in on each call.
        const unsigned block = tree->getRoot()->getMaxInputLength();
        const std::vector<double> x = noise(block);
        DecimationTreeNode::EstimateMap map;
        // The estimate lists are the caller's: give every frequency room first.
        for (const auto& e : tree->getEstimators())
            for (double f : e->get_frequencies())
                map[f].reserve(100000);
        // Declared inside the loop body, so the scope restarts for each tree.
        CountAllocations scope;
        for (int i = 0; i < 40; ++i)
            tree->process_buffer(x, map);
        EXPECT_EQ(scope.count(), 0);
    }
}

TEST(NoAllocation, RawReadsAllocateWhatTheyReadNotAWholeBlock) {
    orvtest::TempDir tmp;
    orvtest::SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 3;
    orvtest::SyntheticChannel& ch = rec.addChannel(0, "E1");
    ch.sampleRate = 400;
    rec.write();
    const std::string prefix = rec.filePrefix(ch);
    {
        // One second at 400 Hz: 20 frames of 64 bytes and 400 samples, besides names and paths.
        CountAllocations scope;
        const std::vector<double> second = RDK712RawTSReader::readTSSamples(prefix, 1, 1, INPUT_VOLTS, false);
        const long bytes = scope.bytes();
        ASSERT_EQ(second.size(), 400u);
        // The bound of 16 KiB allows for about 1280 frame bytes and 3200 sample bytes plus names
        // and paths.
        EXPECT_LT(bytes, 16 * 1024) << "a stretch of one second reads through a buffer of its own size";
    }
    // A streamer keeps its reader's buffer from block to block.
    RDK712RawTSSteamer streamer(prefix, 0, 1, false, INPUT_VOLTS);
    std::vector<double> block;
    unsigned adjustment = 0;
    // The first read happens outside the scope, so the streamer's buffer and the block's capacity
    // already exist when the two counted reads reuse them.
    streamer.readTSSamples(block, &adjustment);
    ASSERT_EQ(block.size(), 400u);
    CountAllocations scope;
    streamer.readTSSamples(block, &adjustment);
    streamer.readTSSamples(block, &adjustment);
    const long bytes = scope.bytes();
    EXPECT_EQ(block.size(), 400u);
    EXPECT_LT(bytes, 4 * 1024) << "only the next file's name, never another read buffer";
}
