/*
 * Builds and runs a tree of rate-changing stages: each node filters its input with a Decimator
 * when D is above 1, or an optional FIR when D is 1, hands the result to every child, then to its
 * own estimators. A child takes its input rate, block limit, units and spectra type from its
 * parent's output, so nodes are added root first. Estimates from all nodes are appended per
 * frequency into one shared map. Each estimator is given the product of the filter responses from
 * its node up to the root, so it can account for the whole chain at its frequencies.
 */
#include "vtlib/dsp/DecimationTreeNode.h"

#include "vtlib/base/VtException.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/dsp/Decimator.h"
#include "vtlib/dsp/FilterFIRGeneric.h"

#include <utility>

DecimationTreeNode::DecimationTreeNode(const double* h, unsigned short N, double inputRate_,
                                       unsigned short D_, unsigned short A, unsigned int maxInputLength_,
                                       bool fieldUnits_, Estimator::SpectraType spectraType_,
                                       std::string name_)
    : D(D_), inputRate(inputRate_), outputRate(D_ ? inputRate_ / D_ : 0.0), maxInputLength(maxInputLength_),
      fieldUnits(fieldUnits_), spectraType(spectraType_), name(std::move(name_)) {
    initialize(h, N, A);
}

DecimationTreeNode::DecimationTreeNode(DecimationTreeNode* parent_, const double* h, unsigned short N,
                                       unsigned short D_, unsigned short A, std::string name_)
    : parent(parent_), D(D_), inputRate(parent_->outputRate), outputRate(D_ ? parent_->outputRate / D_ : 0.0),
      maxInputLength(parent_->maxOutputLength), fieldUnits(parent_->fieldUnits),
      spectraType(parent_->spectraType), name(std::move(name_)) {
    initialize(h, N, A);
}

DecimationTreeNode::~DecimationTreeNode() = default;

void DecimationTreeNode::initialize(const double* h, unsigned short N, unsigned short A) {
    if (D == 0)
        throw VtException("Invalid decimation factor requested (zero)", "fdlib/DecimationTreeNode:50",
                          VT_INVALID_ARGUMENT);
    // D of 1 changes no rate: the block limit passes through, and a FIR is built only when taps
    // are given, otherwise samples pass unchanged.
    if (D == 1) {
        maxOutputLength = maxInputLength;
        if (h != nullptr && N > 0)
            fir = std::make_unique<FilterFIRGeneric>(h, N, inputRate, maxInputLength, name);
        return;
    }
    // A decimating node needs its anti-alias taps; without them it is refused.
    if (h == nullptr || N == 0)
        throw VtException("Subsampling tree node not supported yet.", "fdlib/DecimationTreeNode:58",
                          VT_INVALID_ARGUMENT);
    decimator = std::make_unique<Decimator>(h, N, inputRate, D, A, maxInputLength);
    // This bound becomes every child's input limit, so it must be set before any child is added.
    maxOutputLength = decimator->get_process_buffer_max_out_len();
}

std::shared_ptr<DecimationTreeNode> DecimationTreeNode::addChild(const double* h, unsigned short N,
                                                                 unsigned short D_, unsigned short A,
                                                                 std::string name_) {
    // The shared pointer kept in children owns the child, which points back to this node without
    // owning it.
    auto child = std::make_shared<DecimationTreeNode>(this, h, N, D_, A, std::move(name_));
    children.push_back(child);
    return child;
}

std::shared_ptr<DecimationTreeNode> DecimationTreeNode::addChild(const std::vector<double>& h,
                                                                 std::string name_) {
    // A tap vector becomes a non-decimating FIR child; its size is narrowed to unsigned short, so
    // the tap count must fit there.
    return addChild(h.data(), static_cast<unsigned short>(h.size()), 1, 1, std::move(name_));
}

std::shared_ptr<Estimator> DecimationTreeNode::add_estimator(unsigned int windowLength, double eLineLength,
                                                             char channelType, const CalibrationLUT& lut,
                                                             double overlap) {
    return add_estimator(windowLength, eLineLength, channelType, lut, Estimator::defaultCycles, overlap);
}

std::shared_ptr<Estimator> DecimationTreeNode::add_estimator(unsigned int windowLength, double eLineLength,
                                                             char channelType, const CalibrationLUT& lut,
                                                             const std::vector<unsigned int>& cycles,
                                                             double overlap) {
    auto est = std::make_shared<Estimator>(windowLength, outputRate, maxOutputLength, overlap, channelType,
                                           eLineLength, lut, fieldUnits, cycles, spectraType);
    // Each stage's response at its own input rate, from this node up to the root.
    const std::vector<double>& freqs = est->get_frequencies();
    // Starts at 1 per frequency so the loop below leaves the product of every stage's response,
    // e.g. 0.9 and 0.8 from two stages give 0.72.
    std::vector<std::complex<double>> path(freqs.size(), std::complex<double>(1.0, 0.0));
    for (const DecimationTreeNode* node = this; node != nullptr; node = node->parent) {
        for (size_t i = 0; i < freqs.size(); ++i)
            path[i] *= node->getFilterResponse(freqs[i]);
    }
    est->addCalResponseAtEstimationFreqs(path);
    estimators.push_back(est);
    return est;
}

void DecimationTreeNode::process_buffer(const double* x, unsigned long n, EstimateMap& estimates) {
    if (x == nullptr || n == 0)
        return;
    // A FIR node's filter refuses an oversized block itself; the other kinds refuse it here,
    // before any stage below has seen part of it.
    if (!fir && n > maxInputLength)
        throw VtException("Max size agreement violation, too much data passed to process_buffer()",
                          VT_LOCATION("fdlib/DecimationTreeNode"), VT_INDEX_OUT_OF_RANGE);

    const double* y = x;
    size_t ny = n;
    // y points into the stage's own output buffer and is only read before this stage is called
    // again.
    if (decimator) {
        const std::vector<double>& out = decimator->process_buffer(x, static_cast<unsigned int>(n));
        y = out.data();
        ny = out.size();
    } else if (fir) {
        const std::vector<double>& out = fir->process_buffer(x, static_cast<unsigned int>(n));
        y = out.data();
        ny = out.size();
    }
    // When the stage yields nothing for this block, neither children nor estimators run.
    if (ny == 0)
        return;

    // Children run before this node's estimators, so for a frequency both produce, the children's
    // estimates come first in its vector.
    for (const auto& child : children)
        child->process_buffer(y, ny, estimates);

    for (const auto& est : estimators) {
        const Estimator::Estimates& r = est->process_buffer(y, static_cast<unsigned int>(ny));
        if (r.empty())
            continue;
        const std::vector<double>& freqs = est->get_frequencies();
        for (size_t i = 0; i < r.size(); ++i) {
            // operator[] creates the entry for a new frequency; the key is the exact double from
            // get_frequencies, so nodes share a vector only on bit-equal frequencies.
            std::vector<std::complex<double>>& dst = estimates[freqs[i]];
            dst.insert(dst.end(), r[i].begin(), r[i].end());
        }
    }
}

void DecimationTreeNode::process_buffer(const std::vector<double>& x, EstimateMap& estimates) {
    process_buffer(x.data(), x.size(), estimates);
}

void DecimationTreeNode::populateMaxEstimatesTree(unsigned int seconds,
                                                  std::map<double, double>& maxEstimates) const {
    for (const auto& est : estimators)
        est->getMaxExtimatesForSamples(seconds * outputRate, maxEstimates);
    for (const auto& child : children)
        child->populateMaxEstimatesTree(seconds, maxEstimates);
}

void DecimationTreeNode::reset() {
    // Resets the whole subtree, stages and estimators alike, so a new series starts from empty
    // filter state.
    if (decimator)
        decimator->reset();
    if (fir)
        fir->reset();
    for (const auto& est : estimators)
        est->reset();
    for (const auto& child : children)
        child->reset();
}

std::complex<double> DecimationTreeNode::getFilterResponse(double f) const {
    if (decimator)
        return decimator->getResponseAtFrequency(f);
    if (fir)
        return fir->getResponseAtFrequency(f);
    // A pass-through node has unit response, leaving the path product unchanged.
    return {1.0, 0.0};
}

std::vector<double> DecimationTreeNode::getCoefficients() const {
    if (decimator)
        return decimator->getCoefficients();
    if (fir)
        return fir->getCoefficients();
    // A pass-through node has no taps, so the list is empty.
    return {};
}
