/*
 * Tests DecimationTreeNode, a tree of filtering and decimating stages whose nodes carry estimators
 * and write their results into a caller's map keyed by frequency. Each child's input rate and
 * maximum input length follow from its parent's output. Each estimator's correction must undo the
 * response of every filter on its path. The tests compare tree results with standalone Estimator
 * objects and check that block size and reset leave the estimates unchanged. They also check the
 * errors raised for invalid stages and for oversized blocks.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/dsp/DecimationTreeNode.h"
#include "vtlib/dsp/FilterFIRGeneric.h"
#include "vtlib/dsp/FirTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Empty calibration table, passed to every estimator in these tests.
const CalibrationLUT kNoCal;
// Two-tap difference filter, placed at the root of the trees that use it.
const double kWhiten[] = {0.5, -0.5};

// Deterministic input: a slow sine, a fast cosine and a small sawtooth with period 17.
std::vector<double> signal(size_t n) {
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::sin(0.05 * i) + 0.3 * std::cos(1.3 * i) + 0.001 * static_cast<double>(i % 17);
    return x;
}

// Root without a filter (null coefficients, zero taps), at 150 Hz with decimation factor 1.
DecimationTreeNode passThroughRoot(unsigned maxInput = 1000) {
    return DecimationTreeNode(nullptr, 0, 150.0, 1, 1, maxInput, false, Estimator::RmsAmplitude, "root");
}

// Feeds x in consecutive blocks of at most block samples, with the last block possibly shorter,
// and gathers all estimates into one map.
void feedBlocks(DecimationTreeNode& node, const std::vector<double>& x, size_t block,
                DecimationTreeNode::EstimateMap& out) {
    for (size_t pos = 0; pos < x.size(); pos += block)
        node.process_buffer(x.data() + pos, std::min(block, x.size() - pos), out);
}

} // namespace

TEST(DecimationTreeNode, PassThroughRootHandsOnTheCallersSamples) {
    DecimationTreeNode root = passThroughRoot();
    // The node's estimator must match a standalone one with the same rate and window, because a
    // node without a filter has unit response.
    auto est = root.add_estimator(60, 0, 'H', kNoCal, 0.5);
    Estimator alone(60, 150.0, 1000, 0.5, 'H', 0, kNoCal, false, Estimator::RmsAmplitude);
    EXPECT_EQ(est->getCorrection(), alone.getCorrection()); // R = 1 at every frequency

    const std::vector<double> x = signal(1000);
    DecimationTreeNode::EstimateMap map;
    root.process_buffer(x, map);
    const Estimator::Estimates expected = alone.process_buffer(x.data(), 1000);
    // This estimator yields four frequencies, each keyed in the map by the standalone estimator's
    // frequency list.
    ASSERT_EQ(map.size(), 4u);
    for (size_t q = 0; q < 4; ++q)
        EXPECT_EQ(map.at(alone.get_frequencies()[q]), expected[q]);
}

TEST(DecimationTreeNode, EstimatorIsCorrectedForEveryFilterOnItsPath) {
    // Rates halve down the chain: the root and a take 2400 Hz, b takes 1200 Hz, c takes 600 Hz,
    // and c outputs 300 Hz.
    DecimationTreeNode root(kWhiten, 2, 2400.0, 1, 1, 4800, true, Estimator::SpectralDensity, "");
    auto a = root.addChild(FIR_61_DIV2, 61, 2, 1, "a");
    auto b = a->addChild(FIR_61_DIV2, 61, 2, 1, "b");
    auto c = b->addChild(FIR_35_DIV2, 35, 2, 1, "c");
    EXPECT_DOUBLE_EQ(c->getInputRate(), 600.0);
    EXPECT_DOUBLE_EQ(c->getOutputRate(), 300.0);
    EXPECT_EQ(a->getMaxInputLength(), root.getMaxOutputLength());
    EXPECT_EQ(c->getMaxInputLength(), b->getMaxOutputLength());

    auto est = c->add_estimator(60, 0, 'H', kNoCal, {15, 9}, 0.5);
    Estimator alone(60, 300.0, c->getMaxOutputLength(), 0.5, 'H', 0, kNoCal, true, {15, 9},
                    Estimator::SpectralDensity);
    const std::vector<double> whiten(kWhiten, kWhiten + 2);
    const std::vector<double> h61(FIR_61_DIV2, FIR_61_DIV2 + 61);
    const std::vector<double> h35(FIR_35_DIV2, FIR_35_DIV2 + 35);
    for (size_t i = 0; i < 2; ++i) {
        const double f = est->get_frequencies()[i];
        // Each stage's response at its own input rate.
        const std::complex<double> path =
            FilterFIRGeneric::getResponse(whiten, f, 2400) * FilterFIRGeneric::getResponse(h61, f, 2400) *
            FilterFIRGeneric::getResponse(h61, f, 1200) * FilterFIRGeneric::getResponse(h35, f, 600);
        // The node's correction is the standalone correction divided by the whole path's response,
        // checked to a relative tolerance of 1e-12.
        const std::complex<double> expected = alone.getCorrection()[i] / path;
        EXPECT_LE(std::abs(est->getCorrection()[i] - expected), 1e-12 * std::abs(expected)) << f;
    }
}

TEST(DecimationTreeNode, SharedFrequencyListsLowerNodeFirst) {
    // 37.5 Hz from a 60-sample window at 150 Hz (root) and a 30-sample window at 75 Hz (child).
    auto build = [](bool onRoot, bool onChild) {
        auto root = std::make_shared<DecimationTreeNode>(nullptr, 0, 150.0, 1, 1, 500, false,
                                                         Estimator::RmsAmplitude, "");
        auto child = root->addChild(FIR_61_DIV2, 61, 2, 1, "");
        if (onRoot)
            root->add_estimator(60, 0, 'H', kNoCal, {15}, 0.5);
        if (onChild)
            child->add_estimator(30, 0, 'H', kNoCal, {15}, 0.5);
        return root;
    };
    const std::vector<double> x = signal(500);
    // Three trees are built on the same input: one with both estimators, one with the root's only
    // and one with the child's only.
    auto both = build(true, true), rootOnly = build(true, false), childOnly = build(false, true);
    DecimationTreeNode::EstimateMap mBoth, mRoot, mChild;
    both->process_buffer(x, mBoth);
    rootOnly->process_buffer(x, mRoot);
    childOnly->process_buffer(x, mChild);
    ASSERT_EQ(mBoth.size(), 1u);
    // With both estimators, the single 37.5 Hz entry holds the child's estimates first, then the
    // root's.
    std::vector<std::complex<double>> expected = mChild.at(37.5);
    expected.insert(expected.end(), mRoot.at(37.5).begin(), mRoot.at(37.5).end());
    EXPECT_FALSE(mChild.at(37.5).empty());
    EXPECT_EQ(mBoth.at(37.5), expected);
}

TEST(DecimationTreeNode, BlockSizeAndResetDoNotChangeEstimates) {
    auto root = std::make_shared<DecimationTreeNode>(kWhiten, 2, 2400.0, 1, 1, 700, false,
                                                     Estimator::SpectralDensity, "");
    root->add_estimator(68, 0, 'H', kNoCal, 0.5);
    auto a = root->addChild(FIR_61_DIV2, 61, 2, 1, "");
    a->add_estimator(60, 0, 'H', kNoCal, 0.5);
    // Passing a coefficient vector creates a filtering child with decimation factor 1.
    auto comb = a->addChild(std::vector<double>{0.5, 0, 0, 0.5}, "Comb");
    EXPECT_TRUE(comb->hasFilter());
    EXPECT_EQ(comb->getDecimationFactor(), 1);
    comb->add_estimator(30, 0, 'H', kNoCal, 0.85);

    const std::vector<double> x = signal(7000);
    DecimationTreeNode::EstimateMap whole, blocks, again;
    // Blocks of 13 divide neither 700 nor the window lengths, so filter and estimator state must
    // carry across calls for the estimates to match. reset must return every node to its starting
    // state.
    feedBlocks(*root, x, 700, whole);
    root->reset();
    feedBlocks(*root, x, 13, blocks);
    root->reset();
    feedBlocks(*root, x, 700, again);
    EXPECT_EQ(blocks, whole);
    EXPECT_EQ(again, whole);
    EXPECT_EQ(whole.size(), 12u);

    std::map<double, double> counts;
    // Counts are keyed by frequency: bin 15 of the root's 68-sample window at 2400 Hz, and bin 15
    // of the comb's 30-sample window at 1200 Hz, which is 600 Hz. The 24000 and 12000 in the
    // checks are 10 times each node's input rate.
    root->populateMaxEstimatesTree(10, counts);
    ASSERT_EQ(counts.size(), 12u);
    EXPECT_DOUBLE_EQ(counts.at(15 * 2400.0 / 68), 24000.0 / 34); // hop 34 at the root
    EXPECT_DOUBLE_EQ(counts.at(15 * 1200.0 / 30), 12000.0 / 5);  // 30 - 25 at 0.85 overlap
}

TEST(DecimationTreeNode, RefusesBadStagesAndOversizedBlocks) {
    struct Case {
        unsigned short D;
        const char* message;
        const char* location;
    };
    // A factor of 0, and a factor above 1 with no filter coefficients, are both refused by the
    // constructor as invalid arguments.
    for (const Case& c :
         {Case{0, "Invalid decimation factor requested (zero)", "fdlib/DecimationTreeNode:50"},
          Case{2, "Subsampling tree node not supported yet.", "fdlib/DecimationTreeNode:58"}}) {
        try {
            DecimationTreeNode node(nullptr, 0, 100.0, c.D, 1, 10, false, Estimator::RmsAmplitude, "");
            ADD_FAILURE() << c.message;
        } catch (const VtException& e) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.location, c.location);
            EXPECT_EQ(e.type, VT_INVALID_ARGUMENT);
        }
    }

    // 101 samples, one more than each node's maximum input of 100.
    const std::vector<double> x(101, 1.0);
    DecimationTreeNode::EstimateMap map;
    DecimationTreeNode pass(nullptr, 0, 100.0, 1, 1, 100, false, Estimator::RmsAmplitude, "");
    auto est = pass.add_estimator(8, 0, 'H', kNoCal, 0.5);
    DecimationTreeNode decim(FIR_61_DIV2, 61, 100.0, 2, 1, 100, false, Estimator::RmsAmplitude, "");
    DecimationTreeNode fir(kWhiten, 2, 100.0, 1, 1, 100, false, Estimator::RmsAmplitude, "");
    // The pass-through, decimating and plain FIR nodes must each refuse the block with an
    // index-out-of-range error.
    for (DecimationTreeNode* node : {&pass, &decim, &fir}) {
        try {
            node->process_buffer(x, map);
            ADD_FAILURE() << "oversized block accepted";
        } catch (const VtException& e) {
            EXPECT_EQ(e.type, VT_INDEX_OUT_OF_RANGE);
        }
    }
    // A refused block puts no estimates into the map.
    EXPECT_TRUE(map.empty());
    // The refused block left no samples behind in the estimator.
    EXPECT_TRUE(est->process_buffer(x.data(), 7).empty());
}
