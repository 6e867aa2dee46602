/*
 * Builds the decimation trees and checks their layout. Each tree is a chain or tree of nodes that
 * filter, decimate or comb-filter samples and carry estimators. The checks cover estimator counts,
 * frequencies, window lengths and overlaps, the node each estimator hangs on and the FIR table
 * each stage uses. Helpers walk a tree from its root to map every estimator to its node, and
 * gather frequencies in estimator order. Later tests push blocks through process_buffer to check
 * per-stage input limits, the refusal of wrong block lengths, and that a tone comes out with its
 * input amplitude and phase once the stage responses are divided out.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/engine/DecimationTree_4E_TS2.h"
#include "vtlib/engine/DecimationTree_4E_TS3.h"
#include "vtlib/engine/DecimationTree_4E_TS4.h"
#include "vtlib/engine/DecimationTree_K712_RTMT_150Hz.h"
#include "vtlib/engine/DecimationTree_K712_RTMT_2400Hz.h"
#include "vtlib/engine/DecimationTree_K712_RTMT_24kHz.h"
#include "vtlib/engine/DecimationTree_K712_Raw.h"
#include "vtlib/engine/DecimationTree_K712_TD150.h"
#include "vtlib/engine/DecimationTree_K712_TD2400.h"
#include "vtlib/engine/DecimationTree_K712_TD2400_Cont.h"
#include "vtlib/engine/DecimationTree_K712_TD24k.h"
#include "vtlib/engine/DecimationTree_K712_TD30.h"
#include "vtlib/engine/DecimationTree_K712_TD96k.h"
#include "vtlib/dsp/FirTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
const CalibrationLUT kNoCal;

// Where each estimator hangs.
std::map<const Estimator*, const DecimationTreeNode*> estimatorNodes(const DecimationTree_Base& tree) {
    std::map<const Estimator*, const DecimationTreeNode*> out;
    // The lambda recurses through itself, which needs a std::function rather than auto. It visits
    // every node depth-first from the root.
    std::function<void(const DecimationTreeNode*)> walk = [&](const DecimationTreeNode* n) {
        for (const auto& e : n->getEstimators())
            out[e.get()] = n;
        for (const auto& c : n->getChildren())
            walk(c.get());
    };
    walk(tree.getRoot().get());
    return out;
}

// Frequencies come in getEstimators order, and each estimator's list keeps its own order.
std::vector<double> allFrequencies(const DecimationTree_Base& tree) {
    std::vector<double> f;
    for (const auto& e : tree.getEstimators())
        f.insert(f.end(), e->get_frequencies().begin(), e->get_frequencies().end());
    return f;
}

// Assumes the last estimator's last frequency is the tree's lowest, as the descending tabulated
// orders below show.
double lowestFrequency(const DecimationTree_Base& tree) {
    return tree.getEstimators().back()->get_frequencies().back();
}

// The 24 kHz section's estimator frequencies as tabulated (two decimals).
const std::vector<double> k24kSteps1to6 = {10000, 8800, 7200, 6000, 5200,    4400,   3600,   3000,  2600,
                                           2200,  1800, 1500, 1300, 1058.82, 917.65, 776.47, 635.29};
// Together the two lists are the leading frequencies of the Raw tree, compared as a prefix.
const std::vector<double> k24kSteps7to10 = {529.41, 458.82, 388.24, 317.65, 264.71, 229.41, 194.12, 158.82,
                                            132.35, 114.71, 97.06,  79.41,  65,     55,     45};

void expectFrequencies(const std::vector<double>& got, const std::vector<double>& expected,
                       const char* what) {
    // Only the first expected.size() frequencies are compared, within ±0.005 to match the
    // two-decimal table.
    ASSERT_GE(got.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 0.005) << what << " #" << i;
}

// A Raw tree on an H channel with no line, no calibration, 24000-sample blocks and no field units.
// A comb value of 0 leaves out the comb stage.
std::unique_ptr<DecimationTree_Base> raw(double rate, double fmin, float comb = 0) {
    return std::make_unique<DecimationTree_K712_Raw>(rate, fmin, 'H', 0.f, kNoCal, 24000, false, comb);
}

} // namespace

TEST(DecimationTrees, RawTreeAt24kAnd96kHasTheSame36Estimators) {
    const auto t24 = raw(24000, 0);
    const auto t96 = raw(96000, 0);
    ASSERT_EQ(t24->getEstimators().size(), 36u);
    ASSERT_EQ(t96->getEstimators().size(), 36u);
    EXPECT_EQ(allFrequencies(*t24), allFrequencies(*t96));
    std::vector<double> section = k24kSteps1to6;
    section.insert(section.end(), k24kSteps7to10.begin(), k24kSteps7to10.end());
    expectFrequencies(allFrequencies(*t24), section, "Raw 24k");

    // 96 kHz: one 4:1 stage above X24 and nothing estimated at 96 kHz.
    EXPECT_TRUE(t96->getRoot()->getEstimators().empty());
    ASSERT_EQ(t96->getRoot()->getChildren().size(), 1u);
    const auto& x24 = t96->getRoot()->getChildren()[0];
    // At 96 kHz the root's only child is a 4:1 stage using the 65-tap table, which brings the rate
    // to 24 kHz. That is why both trees share their frequencies.
    EXPECT_EQ(x24->getCoefficients(), std::vector<double>(FIR_65_DIV4, FIR_65_DIV4 + 65));
    EXPECT_DOUBLE_EQ(x24->getOutputRate(), 24000);
    EXPECT_EQ(t24->getRoot()->getEstimators().size(), 3u);

    // The loop ends at 4800 / 2^30 Hz; overlaps follow the previous estimator's lowest frequency.
    const auto nodes = estimatorNodes(*t24);
    // 1 << 30 still fits in an int. The last estimator's node runs at 4800/2^30 ≈ 4.47 µHz.
    EXPECT_DOUBLE_EQ(nodes.at(t24->getEstimators().back().get())->getOutputRate(), 4800.0 / (1 << 30));
    double overlap = 0.5;
    // Thresholds on the previous estimator's lowest frequency: above 0.5 Hz gives 0.5, above 0.05
    // Hz gives 0.8, above 0.005 Hz gives 0.9, and anything lower keeps the previous overlap. The
    // first ten estimators are covered by the fixed-stage test.
    for (size_t i = 10; i < 36; ++i) {
        const Estimator& e = *t24->getEstimators()[i];
        EXPECT_EQ(e.getOverlap(), overlap) << i;
        const double f = e.get_frequencies().back();
        overlap = f > 0.5 ? 0.5 : f > 0.05 ? 0.8 : f > 0.005 ? 0.9 : overlap;
    }
    EXPECT_EQ(t24->getEstimators()[35]->getOverlap(), 0.9);
    // One parameter entry per frequency shows that no frequency repeats.
    EXPECT_EQ(t24->getEstimationParams().size(), allFrequencies(*t24).size());
}

TEST(DecimationTrees, CombStageAndTreeEnds) {
    // Returns the tap count of the first node named Comb, searching depth-first, or −1 when the
    // tree has none.
    auto combTaps = [](const DecimationTree_Base& t) -> long {
        std::function<long(const DecimationTreeNode*)> find = [&](const DecimationTreeNode* n) -> long {
            if (n->getName() == "Comb")
                return static_cast<long>(n->getCoefficients().size());
            for (const auto& c : n->getChildren())
                if (long taps = find(c.get()); taps >= 0)
                    return taps;
            return -1;
        };
        return find(t.getRoot().get());
    };
    EXPECT_EQ(combTaps(*raw(24000, 0, 50)), 49);
    EXPECT_EQ(combTaps(*raw(24000, 0, 60)), 41);
    // A comb setting of 1 Hz builds no Comb node at all. 50 and 60 Hz do, with fewer taps for the
    // higher frequency and at the lower input rate.
    EXPECT_EQ(combTaps(*raw(24000, 0, 1.0f)), -1);
    DecimationTree_K712_TD2400 td2400p50(2400, 0, 'H', 0, kNoCal, 2400, false, 50, TREE_DEPTH_0);
    DecimationTree_K712_TD2400 td2400p60(2400, 0, 'H', 0, kNoCal, 2400, false, 60, TREE_DEPTH_0);
    EXPECT_EQ(combTaps(td2400p50), 25);
    EXPECT_EQ(combTaps(td2400p60), 21);
    const auto comb = raw(24000, 0, 50);
    const auto plain = raw(24000, 0, 0);
    // Without a comb the 4800 Hz estimator hangs on the 5:1 stage itself.
    const auto plainNodes = estimatorNodes(*plain);
    EXPECT_EQ(plainNodes.at(plain->getEstimators()[5].get())->getCoefficients(),
              std::vector<double>(FIR_91_DIV5, FIR_91_DIV5 + 91));
    // With a comb, estimator 5 hangs on the Comb node, yet the frequencies stay the same.
    EXPECT_EQ(estimatorNodes(*comb).at(comb->getEstimators()[5].get())->getName(), "Comb");
    EXPECT_EQ(allFrequencies(*comb), allFrequencies(*plain));

    struct End {
        const char* tree;
        std::unique_ptr<DecimationTree_Base> t;
        size_t estimators;
        double lowest;
    };
    // In the table below, depth −1 builds the same tree as depth 0, and depth 7 builds the same
    // tree as depth 2. Larger depths end the tree at higher frequencies.
    auto td24k = [](int d) {
        return std::make_unique<DecimationTree_K712_TD24k>(24000, 0, 'H', 0, kNoCal, 24000, false, 0,
                                                           TreeDepth(d));
    };
    auto td96k = [](int d) {
        return std::make_unique<DecimationTree_K712_TD96k>(96000, 0, 'H', 0, kNoCal, 9600, false, 0,
                                                           TreeDepth(d));
    };
    auto td2400 = [](int d, float p) {
        return std::make_unique<DecimationTree_K712_TD2400>(2400, 0, 'H', 0, kNoCal, 2400, false, p,
                                                            TreeDepth(d));
    };
    // Each row gives the expected estimator count and lowest frequency. For Raw, a minimum of −1
    // or NaN gives the same 36 estimators as 0, while a high minimum cuts the tree short.
    End ends[] = {
        {"TD24k depth 0", td24k(0), 13, 8.125},
        {"TD24k depth -1", td24k(-1), 13, 8.125},
        {"TD24k depth 1", td24k(1), 10, 45},
        {"TD24k depth 2", td24k(2), 6, 635.294},
        {"TD24k depth 7", td24k(7), 6, 635.294},
        {"TD96k depth 0", td96k(0), 10, 45},
        {"TD96k depth 2", td96k(2), 6, 635.294},
        {"TD2400 depth 0", td2400(0, 50), 7, 8.125},
        {"TD2400 depth 1", td2400(1, 0), 4, 45},
        {"TD2400_Cont high minimum",
         std::make_unique<DecimationTree_K712_TD2400_Cont>(2400, 100, 'H', 0, kNoCal, 2400, false, 0), 7,
         11.25},
        {"TD2400_Cont",
         std::make_unique<DecimationTree_K712_TD2400_Cont>(2400, 1e-3, 'H', 0, kNoCal, 2400, false, 0), 21,
         22.5 / 32768},
        {"Raw high minimum", raw(24000, 30), 11, 22.5},
        {"Raw minimum -1", raw(24000, -1), 36, 22.5 / (1 << 25)},
        {"Raw minimum NaN", raw(24000, std::nan("")), 36, 22.5 / (1 << 25)},
        {"TD150 0.5 Hz", std::make_unique<DecimationTree_K712_TD150>(150, 0.5, 'H', 0, kNoCal, 150, false), 7,
         0.3515625},
        {"TD150 high minimum",
         std::make_unique<DecimationTree_K712_TD150>(150, 50, 'H', 0, kNoCal, 150, false), 2, 11.25},
        {"TD30", std::make_unique<DecimationTree_K712_TD30>(30, 0.01, 'H', 0, kNoCal, 30, false), 10,
         4.5 / 512},
        {"RTMT 150 high minimum",
         std::make_unique<DecimationTree_K712_RTMT_150Hz>(150, 30, 'H', 0, kNoCal, 150, false), 2, 13.75},
    };
    for (const End& e : ends) {
        EXPECT_EQ(e.t->getEstimators().size(), e.estimators) << e.tree;
        EXPECT_NEAR(lowestFrequency(*e.t), e.lowest, 1e-3 * e.lowest) << e.tree;
        // Frequencies are never shared inside a tree.
        EXPECT_EQ(e.t->getEstimationParams().size(), allFrequencies(*e.t).size()) << e.tree;
    }
    expectFrequencies(allFrequencies(*td24k(0)),
                      {10000, 8800, 7200, 6000, 5200, 4400, 3600, 3000, 2600, 2200, 1800, 1500, 1300},
                      "TD24k head");
    // TD2400 without comb hangs its first estimator on the pre-whitening root; 300 Hz has no overlap.
    const auto t2400 = td2400(0, 0);
    EXPECT_EQ(t2400->getRoot()->getEstimators().size(), 1u);
    expectFrequencies(allFrequencies(*t2400),
                      {529.41, 458.82, 388.24, 317.65, 264.71, 229.41, 194.12, 158.82, 132.35,
                       114.71, 97.06,  79.41,  65,     55,     45,     37.5,   32.5,   27.5,
                       22.5,   18.75,  16.25,  13.75,  11.25,  9.375,  8.125},
                      "TD2400");
    EXPECT_EQ(t2400->getEstimators()[3]->getOverlap(), 0.0);
}

// Window length and overlap of every estimator of the fixed stages, in attachment order
// (a wrong pair changes the frequencies or the number and independence of estimates).
TEST(DecimationTrees, WindowsAndOverlapsOfTheFixedStages) {
    struct Case {
        const char* name;
        std::unique_ptr<DecimationTree_Base> t;
        std::vector<std::pair<unsigned, double>> expected; // then W60 at 0.5 to the end
    };
    // The ten leading pairs shared by Raw and TD24k at depth 0.
    const std::vector<std::pair<unsigned, double>> section = {{24, 0.375}, {30, 0.5}, {60, 0.5}, {60, 0.5},
                                                              {60, 0.5},   {68, 0.5}, {68, 0.5}, {68, 0.5},
                                                              {68, 0.5},   {60, 0.5}};
    Case cases[] = {
        {"Raw", raw(24000, 1), section},
        {"TD24k depth 0",
         std::make_unique<DecimationTree_K712_TD24k>(24000, 0, 'H', 0, kNoCal, 2400, false, 50, TREE_DEPTH_0),
         section},
        {"TD2400 depth 0",
         std::make_unique<DecimationTree_K712_TD2400>(2400, 0, 'H', 0, kNoCal, 2400, false, 50, TREE_DEPTH_0),
         {{68, 0.5}, {68, 0.5}, {68, 0.5}, {60, 0.0}}},
        {"TD2400_Cont",
         std::make_unique<DecimationTree_K712_TD2400_Cont>(2400, 1e-4, 'H', 0, kNoCal, 2400, false, 60),
         {{34, 0.5}, {68, 0.5}, {68, 0.5}, {68, 0.5}, {60, 0.0}}},
        {"TS2", std::make_unique<DecimationTree_4E_TS2>('H', 0, kNoCal, false), {{30, 0.5}}},
        {"RTMT 24k",
         std::make_unique<DecimationTree_K712_RTMT_24kHz>(24000, 0, 'H', 0, kNoCal, 2400, false),
         {{30, 0.0}, {60, 0.0}, {60, 0.0}, {60, 0.0}, {60, 0.0}}},
        {"RTMT 2400",
         std::make_unique<DecimationTree_K712_RTMT_2400Hz>(2400, 0, 'H', 0, kNoCal, 2400, false),
         {{34, 0.0}, {68, 0.0}, {68, 0.0}, {68, 0.0}, {68, 0.0}}},
        {"TS3",
         std::make_unique<DecimationTree_4E_TS3>('H', 0, kNoCal, false),
         {{68, 0.5}, {68, 0.5}, {68, 0.5}, {68, 0.5}, {68, 0.5}}},
    };
    for (const Case& c : cases) {
        const auto& ests = c.t->getEstimators();
        ASSERT_GE(ests.size(), c.expected.size()) << c.name;
        // Past the listed ones, only the Raw loop's overlap grows (checked elsewhere).
        const bool loopOverlapGrows = std::string(c.name) == "Raw";
        for (size_t i = 0; i < ests.size(); ++i) {
            const auto want = i < c.expected.size() ? c.expected[i] : std::make_pair(60u, 0.5);
            EXPECT_EQ(ests[i]->getWindowLength(), want.first) << c.name << " #" << i;
            if (i < c.expected.size() || !loopOverlapGrows) {
                EXPECT_EQ(ests[i]->getOverlap(), want.second) << c.name << " #" << i;
            }
        }
    }
}

TEST(DecimationTrees, WhitenedLevelTrees) {
    // A 0.5 Hz minimum keeps eight frequencies, all at overlap 0.5.
    const DecimationTree_K712_TD150 td150(150, 0.5, 'H', 0, kNoCal, 150, false);
    expectFrequencies(allFrequencies(td150), {37.5, 32.5, 27.5, 22.5, 18.75, 16.25, 13.75, 11.25}, "TD150");
    for (const auto& e : td150.getEstimators())
        EXPECT_EQ(e->getOverlap(), 0.5);
    const auto nodes = estimatorNodes(td150);
    const DecimationTreeNode* last = nodes.at(td150.getEstimators().back().get());
    // The last estimator's node runs at 150/2^6 Hz, and its stage is the two-tap difference {0.5,
    // −0.5}.
    EXPECT_DOUBLE_EQ(last->getOutputRate(), 2.34375);
    EXPECT_EQ(last->getCoefficients(), (std::vector<double>{0.5, -0.5}));
    EXPECT_FALSE(td150.getRoot()->hasFilter()); // the chain carries unwhitened samples

    // From the 7th halving (150 Hz) or the 5th (30 Hz) on: short Hann table, overlap 0.85.
    struct Case {
        std::unique_ptr<DecimationTree_Base> t;
        size_t switchAt;
        double firstFrequency;
    };
    Case cases[] = {
        {std::make_unique<DecimationTree_K712_TD150>(150, 0, 'H', 0, kNoCal, 150, false), 7, 37.5},
        {std::make_unique<DecimationTree_K712_TD30>(30, 0, 'H', 0, kNoCal, 30, false), 5, 7.5}};
    for (const Case& c : cases) {
        const auto& ests = c.t->getEstimators();
        const auto at = estimatorNodes(*c.t);
        EXPECT_DOUBLE_EQ(ests[0]->get_frequencies()[0], c.firstFrequency);
        // Each estimator's parent stage must use 35 taps, as FIR_35_DIV2 has, after the switch and
        // 61 taps, as FIR_61_DIV2 has, before it.
        for (size_t k = 1; k < ests.size(); ++k) {
            const bool switched = k >= c.switchAt;
            EXPECT_EQ(ests[k]->getOverlap(), switched ? 0.85 : 0.5) << k;
            EXPECT_EQ(at.at(ests[k].get())->getParent()->getCoefficients().size(), switched ? 35u : 61u) << k;
        }
        // With a minimum of 0, the chain stops at the first estimator whose lowest frequency is at
        // or below 1 µHz.
        EXPECT_LE(ests.back()->get_frequencies().back(), 1e-6);
        EXPECT_GT(ests[ests.size() - 2]->get_frequencies().back(), 1e-6);
    }
}

TEST(DecimationTrees, FixedRealTimeAndLegacyLayouts) {
    const DecimationTree_K712_RTMT_24kHz rt24(24000, 0, 'H', 0, kNoCal, 24000, false);
    expectFrequencies(allFrequencies(rt24), {8800, 6000, 4400, 3000, 2200, 1500, 1100, 750, 550}, "RTMT 24k");
    const DecimationTree_K712_RTMT_2400Hz rt2400(2400, 0, 'H', 0, kNoCal, 2400, false);
    expectFrequencies(allFrequencies(rt2400),
                      {1058.82, 776.47, 529.41, 388.24, 264.71, 194.12, 132.35, 97.06, 66.18, 48.53},
                      "RTMT 2400");
    const DecimationTree_K712_RTMT_150Hz rt150(150, 1, 'H', 0, kNoCal, 150, false);
    // All three real-time trees use overlap 0 throughout.
    for (const DecimationTree_Base* t : std::vector<const DecimationTree_Base*>{&rt24, &rt2400, &rt150})
        for (const auto& e : t->getEstimators())
            EXPECT_EQ(e->getOverlap(), 0.0);

    const DecimationTree_4E_TS2 ts2('H', 0, kNoCal, false);
    expectFrequencies(
        allFrequencies(ts2),
        {10400, 8800, 7200, 6000, 5200, 4400, 3600, 3000, 2600, 2200, 1800, 1500, 1300, 1100, 900, 750, 650},
        "TS2");
    EXPECT_EQ(ts2.getRoot()->getName(), "Decimation tree TS2 (AC coupled)");
    // Node names are checked three levels down the first-child chain.
    EXPECT_EQ(ts2.getRoot()->getChildren()[0]->getChildren()[0]->getChildren()[0]->getName(),
              "LEVEL 2 NODE 24K/2/2/2");
    const DecimationTree_4E_TS3 ts3('H', 0, kNoCal, false);
    EXPECT_EQ(ts3.getEstimators().size(), 5u);
    expectFrequencies(allFrequencies(ts3), {529.41}, "TS3");
    EXPECT_NEAR(lowestFrequency(ts3), 19.85, 0.005);
    EXPECT_EQ(ts3.getRoot()->getChildren()[0]->getChildren()[0]->getName(), "LEVEL 3 NODE 2400/4");

    const DecimationTree_4E_TS4 ts4('H', 0, kNoCal, false);
    ASSERT_EQ(ts4.getEstimators().size(), 25u);
    EXPECT_TRUE(ts4.getRoot()->getEstimators().empty());
    const DecimationTreeNode* node = ts4.getRoot().get();
    // 33554432 = 2^25, so the chain has 25 single-child levels with one estimator each, which
    // matches the 25 estimators.
    for (unsigned long d = 2; d <= 33554432ul; d *= 2) {
        ASSERT_EQ(node->getChildren().size(), 1u) << d;
        node = node->getChildren()[0].get();
        EXPECT_EQ(node->getName(), "Decimation node Level 4 150/" + std::to_string(d));
        ASSERT_EQ(node->getEstimators().size(), 1u);
        // With g = 150/d/4, level 2 stays at 0.5 whatever g is. For example d = 512 gives g ≈
        // 0.073, so the overlap is 0.8.
        const double g = 150.0 / d / 4;
        const double expected = d == 2 || g > 0.5 ? 0.5 : g > 0.05 ? 0.8 : 0.9;
        EXPECT_EQ(node->getEstimators()[0]->getOverlap(), expected) << d;
    }
    EXPECT_TRUE(node->getChildren().empty());

    // Their fixed block lengths are enforced by the root.
    DecimationTreeNode::EstimateMap map;
    // The root refuses 151 samples and accepts 150.
    EXPECT_THROW(ts4.getRoot()->process_buffer(std::vector<double>(151, 0.0), map), VtException);
    EXPECT_NO_THROW(ts4.getRoot()->process_buffer(std::vector<double>(150, 0.0), map));
}

TEST(DecimationTrees, DeepestTD96kTreeProcessesWithoutEstimates) {
    // At depth 3 no estimator is left, yet the tree still accepts five 9600-sample blocks and
    // returns nothing.
    DecimationTree_K712_TD96k t(96000, 0, 'H', 0, kNoCal, 9600, false, 0, TREE_DEPTH_3);
    EXPECT_TRUE(t.getEstimators().empty());
    EXPECT_TRUE(t.getEstimationParams().empty());
    DecimationTreeNode::EstimateMap map;
    const std::vector<double> x(9600, 1.0);
    for (int i = 0; i < 5; ++i)
        t.process_buffer(x, map);
    EXPECT_TRUE(map.empty());
}

// A stage can receive at most the root's block divided by the factors above it (rounded
// up), so the deep stages of a tree that runs down to microhertz stay small; full blocks
// still pass through every stage.
TEST(DecimationTrees, StageLimitsShrinkWithTheDecimationAbove) {
    struct Case {
        const char* name;
        // make builds a tree whose root block length is its argument.
        std::function<std::unique_ptr<DecimationTree_Base>(unsigned)> make;
    };
    const Case cases[] = {
        {"Raw 24k",
         [](unsigned b) {
             return std::make_unique<DecimationTree_K712_Raw>(24000, 0, 'H', 0.f, kNoCal, b, false, 50.f);
         }},
        {"Raw 96k",
         [](unsigned b) {
             return std::make_unique<DecimationTree_K712_Raw>(96000, 0, 'H', 0.f, kNoCal, b, false, 0.f);
         }},
        {"TD150",
         [](unsigned b) {
             return std::make_unique<DecimationTree_K712_TD150>(150, 0, 'H', 0.f, kNoCal, b, false);
         }},
        {"TD2400_Cont",
         [](unsigned b) {
             return std::make_unique<DecimationTree_K712_TD2400_Cont>(2400, 0, 'H', 0.f, kNoCal, b, false,
                                                                      60.f);
         }},
    };
    for (const Case& c : cases) {
        // A large odd block and a tiny one both test the rounding up. With block 7 and a factor of
        // 4 above, the limit is (7 + 3)/4 = 2.
        for (unsigned block : {240001u, 7u}) {
            const auto tree = c.make(block);
            size_t stages = 0;
            uint64_t total = 0;
            std::function<void(const DecimationTreeNode*, uint64_t)> walk = [&](const DecimationTreeNode* n,
                                                                                uint64_t factor) {
                ++stages;
                total += n->getMaxInputLength();
                EXPECT_EQ(n->getMaxInputLength(), (block + factor - 1) / factor)
                    << c.name << " block " << block << " at " << n->getInputRate() << " Hz";
                for (const auto& child : n->getChildren())
                    walk(child.get(), factor * n->getDecimationFactor());
            };
            walk(tree->getRoot().get(), 1);
            // Summed over all stages, a few blocks' worth, however many stages there are.
            EXPECT_LE(total, 6ull * block + 2 * stages) << c.name;
        }
        // Blocks of the full length in every decimation phase go through.
        const unsigned block = 4801;
        const auto tree = c.make(block);
        const std::vector<double> x(block, 0.25);
        DecimationTreeNode::EstimateMap map;
        // 4801 is odd, so successive blocks start at different decimation phases, and some stages
        // then receive the rounded-up count.
        for (int i = 0; i < 12; ++i)
            EXPECT_NO_THROW(tree->process_buffer(x, map)) << c.name << " block " << i;
        EXPECT_FALSE(map.empty()) << c.name;
    }
}

TEST(DecimationTrees, ElectricChannelNeedsItsLineLength) {
    // An 'E' channel with field units and a zero line length is refused. 50 m gives a scale of
    // 1000/0.05 = 20000.
    EXPECT_THROW(DecimationTree_K712_TD150(150, 0, 'E', 0.f, kNoCal, 150, true), VtException);
    const DecimationTree_K712_TD150 e(150, 0, 'E', 50.f, kNoCal, 150, true);
    EXPECT_DOUBLE_EQ(e.getEstimators()[0]->getUnitScale(), 1000.0 / 0.05);
}

// A tone that goes into a tree comes out of every estimator at its frequency with the
// amplitude and phase it had at the sample where the estimator's window starts: the
// responses of the pre-whitening, decimation and comb stages on the way are divided out.
TEST(DecimationTrees, ToneComesOutWithItsInputAmplitudeAndPhase) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<DecimationTree_Base>()> make;
        std::vector<double> frequencies; // empty: every frequency of the tree
        size_t samples;
    };
    // Each sample count is meant to give every checked estimator at least two windows, as asserted
    // below.
    const Case cases[] = {
        {"TD150",
         [] { return std::make_unique<DecimationTree_K712_TD150>(150, 0.5, 'H', 0, kNoCal, 1500, false); },
         {},
         15000},
        {"Raw 24k with 50 Hz comb",
         [] { return raw(24000, 20, 50); },
         {10000, 7200, 3600, 3000, 1300, 917.65, 529.41, 158.82, 45, 22.5},
         60000},
        {"Raw 96k", [] { return raw(96000, 100); }, {8800, 1800, 635.29, 55}, 200000},
        {"TD2400_Cont",
         [] {
             return std::make_unique<DecimationTree_K712_TD2400_Cont>(2400, 5, 'H', 0, kNoCal, 2400, false,
                                                                      60);
         },
         {1058.82, 529.41, 65, 9.375},
         60000},
    };
    for (const Case& c : cases) {
        auto probe = c.make();
        std::vector<double> freqs = c.frequencies;
        if (freqs.empty())
            freqs = allFrequencies(*probe);
        for (double wanted : freqs) {
            // Each frequency gets a fresh tree, so nothing buffered from an earlier tone remains.
            auto tree = c.make();
            const auto nodes = estimatorNodes(*tree);
            const Estimator* est = nullptr;
            double f = 0;
            // Finds the estimator holding the wanted frequency within the table's two-decimal
            // rounding, and keeps its exact value f, which is the key of the estimate map.
            for (const auto& e : tree->getEstimators())
                for (double ef : e->get_frequencies())
                    if (std::fabs(ef - wanted) < 0.005) {
                        est = e.get();
                        f = ef;
                    }
            ASSERT_NE(est, nullptr) << c.name << " " << wanted;

            // Input sample index of output j of a node's stage, walked up to the root.
            auto inputIndex = [&](const DecimationTreeNode* node, double j) {
                // Walking up to the root: a decimating stage with N taps maps output j to input N
                // − 1 + j·D, and a filter-only stage maps it to j + N − 1. Other stages leave j
                // unchanged.
                for (; node; node = node->getParent()) {
                    const double N = static_cast<double>(node->getCoefficients().size());
                    if (node->hasDecimator())
                        j = N - 1 + j * node->getDecimationFactor();
                    else if (node->hasFilter())
                        j = j + N - 1;
                }
                return j;
            };
            const double fs = tree->getSamplingRate();
            const double a = 0.75, phi = 0.4;
            std::vector<double> x(c.samples);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = a * std::cos(2 * kPi * f * i / fs + phi);

            DecimationTreeNode::EstimateMap map;
            // Blocks use the root's largest input length; the final block may be shorter.
            const unsigned block = tree->getRoot()->getMaxInputLength();
            for (size_t pos = 0; pos < x.size(); pos += block)
                tree->process_buffer(
                    std::vector<double>(x.begin() + pos, x.begin() + std::min(x.size(), pos + block)), map);
            const std::vector<std::complex<double>>& got = map[f];
            ASSERT_GE(got.size(), 2u) << c.name << " " << f;

            // Spectral density of a line of amplitude a: (a/2) sum(w) sqrt(2) / sqrt(rate sum(w^2)).
            const DecimationTreeNode* node = nodes.at(est);
            const Hann w(est->getWindowLength());
            const double level =
                a / 2 * w.getSum() * std::sqrt(2.0) / std::sqrt(node->getOutputRate() * w.getSumOfSquares());
            // The tone's image at -f leaks through the symmetric window by at most this much.
            const double cycles = f / node->getOutputRate() * est->getWindowLength();
            std::complex<double> image = 0;
            for (unsigned n = 0; n < est->getWindowLength(); ++n)
                image += w.windowValues[n] * std::polar(1.0, -4 * kPi * cycles * n / est->getWindowLength());
            // The tolerance is the image's gain relative to sum(w), plus 1e-6, times the line
            // level.
            const double tolerance = (std::abs(image) / w.getSum() + 1e-6) * level;
            for (size_t k = 0; k < got.size(); ++k) {
                // Window k starts at node output k·hop. inputIndex maps that to a root sample
                // index, and dividing by fs turns it into seconds.
                const double t = inputIndex(node, static_cast<double>(k * est->getHop())) / fs;
                const std::complex<double> expected = std::polar(level, 2 * kPi * f * t + phi);
                EXPECT_LE(std::abs(got[k] - expected), tolerance)
                    << c.name << " f=" << f << " window " << k << ": expected " << expected << " got "
                    << got[k];
            }
        }
    }
}
