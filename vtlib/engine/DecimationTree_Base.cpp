/*
 * Holds a tree's root node and its estimators. Subclass constructors call makeRoot, hang halving,
 * comb and pre-whitening nodes below it, attach estimators, and then call initEstimationParams. At
 * run time process_buffer, reset and populateMaxEstimatesTree all go to the root. Attach order
 * decides whose parameters win when estimators share a frequency.
 */
#include "vtlib/engine/DecimationTree_Base.h"

#include "vtlib/dsp/FirTables.h"

#include <cmath>

// A minimum below 1e-6, including 0.0 and NaN, becomes 1e-6, so the halving loops that end on
// reachedMinimum always have a positive bound.
DecimationTree_Base::DecimationTree_Base(double samplingRate_, double minFrequency_)
    : samplingRate(samplingRate_), minFrequency(minFrequency_ >= 1e-6 ? minFrequency_ : 1e-6) {}

DecimationTree_Base::~DecimationTree_Base() = default;

void DecimationTree_Base::process_buffer(const std::vector<double>& x,
                                         DecimationTreeNode::EstimateMap& estimates) {
    root->process_buffer(x, estimates);
}

void DecimationTree_Base::reset() {
    root->reset();
}

void DecimationTree_Base::populateMaxEstimatesTree(unsigned int seconds,
                                                   std::map<double, double>& maxEstimates) const {
    root->populateMaxEstimatesTree(seconds, maxEstimates);
}

void DecimationTree_Base::initEstimationParams() {
    // Must follow every attach call, since estimators added later are not seen; a repeat call
    // changes nothing because insert keeps existing keys.
    for (const auto& est : estimators) {
        const auto params = est->getEstimationParams();
        for (const auto& entry : params)
            estimationParams.insert(entry); // an earlier estimator keeps its frequency
    }
}

void DecimationTree_Base::makeRoot(bool preWhitening, unsigned int maxBlockLength, bool fieldUnits,
                                   const std::string& name) {
    // The pre-whitening root filters with the two-tap {0.5, -0.5} table, a scaled first
    // difference; a second call would replace the root.
    if (preWhitening)
        root = std::make_shared<DecimationTreeNode>(preWhiteningCoefficients.data(), 2, samplingRate, 1, 1,
                                                    maxBlockLength, fieldUnits, spectraType, name);
    else
        root = std::make_shared<DecimationTreeNode>(nullptr, 0, samplingRate, 1, 1, maxBlockLength,
                                                    fieldUnits, spectraType, name);
}

std::shared_ptr<DecimationTreeNode>
DecimationTree_Base::addPreWhitening(const std::shared_ptr<DecimationTreeNode>& parent) {
    return parent->addChild(preWhiteningCoefficients.data(), 2, 1, 1, "");
}

std::shared_ptr<DecimationTreeNode>
DecimationTree_Base::addHalving(const std::shared_ptr<DecimationTreeNode>& parent, const std::string& name) {
    return parent->addChild(FIR_61_DIV2, FIR_61_DIV2_N, 2, 1, name);
}

std::shared_ptr<DecimationTreeNode>
DecimationTree_Base::addCombStage(const std::shared_ptr<DecimationTreeNode>& node, float p) {
    // A p at or below 1 Hz, or NaN, adds no stage and hands back node itself.
    if (!(p > 1.0f))
        return node;
    // Half a power-line period of delay, averaged with the undelayed signal: cancels the
    // line frequency and its odd harmonics.
    const size_t L = static_cast<size_t>(std::trunc(node->getOutputRate() / (2.0 * p))) + 1;
    // Example: a node output rate of 4800 Hz and p = 50 give trunc(48) + 1 = 49 taps, 0.5 at both
    // ends, for a 48-sample (10 ms) delay. A rate below 2p gives L = 1 and a single tap of 0.5.
    std::vector<double> h(L, 0.0);
    h.front() = 0.5;
    h.back() = 0.5;
    return node->addChild(h, "Comb");
}

std::shared_ptr<Estimator> DecimationTree_Base::attach(const std::shared_ptr<DecimationTreeNode>& node,
                                                       const Channel& channel, unsigned int windowLength,
                                                       const std::vector<unsigned int>& cycles,
                                                       double overlap) {
    auto est =
        node->add_estimator(windowLength, channel.eLineLength, channel.type, channel.lut, cycles, overlap);
    estimators.push_back(est);
    return est;
}

bool DecimationTree_Base::reachedMinimum(const Estimator& est) const {
    return minFrequency >= est.get_frequencies().back();
}

std::shared_ptr<DecimationTreeNode>
DecimationTree_Base::build24kSection(const std::shared_ptr<DecimationTreeNode>& x24, const Channel& channel,
                                     float combFilter, bool toS300) {
    // The halvings below x24 form a dead-end branch. The main path leaves x24 by the 5:1 stage
    // (24000 to 4800 Hz) and the optional comb.
    attach(x24, channel, 24, {10}, 0.375);
    attach(x24, channel, 30, {11, 9}, 0.5);
    attach(x24, channel, 60, defaultCycles, 0.5);
    auto a12 = addHalving(x24);
    attach(a12, channel, 60, defaultCycles, 0.5);
    auto a6 = addHalving(a12);
    attach(a6, channel, 60, {15, 13}, 0.5);
    auto b = x24->addChild(FIR_91_DIV5, FIR_91_DIV5_N, 5, 1, "");
    auto x4800 = addCombStage(b, combFilter);
    attach(x4800, channel, 68, defaultCycles, 0.5);
    if (!toS300)
        return x4800;
    auto stage = x4800;
    // Three halvings with 68-window estimators and a fourth with a three-cycle-set one, going from
    // 4800 Hz down to 300 Hz.
    for (int i = 0; i < 3; ++i) {
        stage = addHalving(stage);
        attach(stage, channel, 68, defaultCycles, 0.5);
    }
    stage = addHalving(stage);
    attach(stage, channel, 60, {13, 11, 9}, 0.5);
    return stage;
}

void DecimationTree_Base::buildWhitenedLevels(const Channel& channel, int switchCount) {
    attach(addPreWhitening(root), channel, 60, defaultCycles, 0.5);
    auto chain = root;
    const double* table = FIR_61_DIV2;
    unsigned short taps = FIR_61_DIV2_N;
    double overlap = 0.5;
    for (int k = 1;; ++k) {
        // From halving number switchCount on, every halving uses FIR_35_DIV2 and 0.85 overlap.
        // With 5, halvings 1 to 4 keep FIR_61_DIV2 and 0.5; a switchCount below 1 never switches.
        if (k == switchCount) {
            table = FIR_35_DIV2;
            taps = FIR_35_DIV2_N;
            overlap = 0.85;
        }
        // The chain stays unwhitened and each level gets its own whitened side branch, so the
        // difference filter acts once per estimate, not once per level passed.
        chain = chain->addChild(table, taps, 2, 1, "");
        auto est = attach(addPreWhitening(chain), channel, 60, defaultCycles, overlap);
        if (reachedMinimum(*est))
            break;
    }
}
