#pragma once

#include "vtlib/dsp/DecimationTreeNode.h"
#include "vtlib/dsp/Estimator.h"
#include "vtlib/dsp/EstimatorParams_S.h"

#include <complex>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CalibrationLUT;

// A fixed arrangement of decimation stages and estimators for one channel and one
// recorded level. The subclasses only build the shape in their constructors.
class DecimationTree_Base {
public:
    virtual ~DecimationTree_Base();
    DecimationTree_Base(const DecimationTree_Base&) = delete;
    DecimationTree_Base& operator=(const DecimationTree_Base&) = delete;

    // At most the root's maximum input length per call (else VtException type 4).
    void process_buffer(const std::vector<double>& x, DecimationTreeNode::EstimateMap& estimates);
    void reset();
    const std::map<double, std::shared_ptr<EstimatorParams_S>>& getEstimationParams() const {
        return estimationParams;
    }
    void populateMaxEstimatesTree(unsigned int seconds, std::map<double, double>& maxEstimates) const;
    void initEstimationParams();

    const std::shared_ptr<DecimationTreeNode>& getRoot() const { return root; }
    const std::vector<std::shared_ptr<Estimator>>& getEstimators() const { return estimators; }
    double getSamplingRate() const { return samplingRate; }
    double getMinFrequency() const { return minFrequency; }

protected:
    DecimationTree_Base(double samplingRate, double minFrequency);

    // What every estimator of a tree shares.
    struct Channel {
        char type;
        double eLineLength;
        const CalibrationLUT& lut;
    };

    void makeRoot(bool preWhitening, unsigned int maxBlockLength, bool fieldUnits,
                  const std::string& name = {});
    std::shared_ptr<DecimationTreeNode> addPreWhitening(const std::shared_ptr<DecimationTreeNode>& parent);
    // Halving by FIR_61_DIV2 unless another table is given.
    static std::shared_ptr<DecimationTreeNode> addHalving(const std::shared_ptr<DecimationTreeNode>& parent,
                                                          const std::string& name = {});
    // The power-line comb below `node` when p > 1 Hz; returns the node the next stages hang on.
    static std::shared_ptr<DecimationTreeNode> addCombStage(const std::shared_ptr<DecimationTreeNode>& node,
                                                            float p);
    std::shared_ptr<Estimator> attach(const std::shared_ptr<DecimationTreeNode>& node, const Channel& channel,
                                      unsigned int windowLength, const std::vector<unsigned int>& cycles,
                                      double overlap);
    // The loop end rule: stop once the estimator's lowest frequency is at or below the minimum.
    bool reachedMinimum(const Estimator& est) const;
    // Stages of the 24 kHz section below X24 (steps 1 to 6, or to 10); returns the last stage.
    std::shared_ptr<DecimationTreeNode> build24kSection(const std::shared_ptr<DecimationTreeNode>& x24,
                                                        const Channel& channel, float combFilter,
                                                        bool toS300);
    // The 150 Hz and 30 Hz levels: a pass-through chain of halvings, each level with its own
    // pre-whitening branch and estimator; from halving `switchCount` on the short Hann table
    // with more overlap.
    void buildWhitenedLevels(const Channel& channel, int switchCount);

    std::shared_ptr<DecimationTreeNode> root;
    double samplingRate;
    double minFrequency;
    std::vector<double> preWhiteningCoefficients{0.5, -0.5};
    std::vector<std::shared_ptr<Estimator>> estimators;
    std::map<double, std::shared_ptr<EstimatorParams_S>> estimationParams;
    std::vector<unsigned int> defaultCycles = Estimator::defaultCycles;
    Estimator::SpectraType spectraType = Estimator::SpectralDensity;
};
