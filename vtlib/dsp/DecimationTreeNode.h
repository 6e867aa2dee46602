#pragma once

#include "vtlib/dsp/Estimator.h"

#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CalibrationLUT;
class Decimator;
class FilterFIRGeneric;

// One stage of a decimation tree: its filter (a decimator for D >= 2, a FIR filter or a
// pass-through for D = 1), its children and the estimators on its output. Estimators are
// corrected for every filter between the recording and them when they are attached.
class DecimationTreeNode {
public:
    using EstimateMap = std::map<double, std::vector<std::complex<double>>>;

    // Root. Throws VtException type 2 for D = 0, or D >= 2 without coefficients.
    DecimationTreeNode(const double* h, unsigned short N, double inputRate, unsigned short D,
                       unsigned short A, unsigned int maxInputLength, bool fieldUnits,
                       Estimator::SpectraType spectraType, std::string name);
    // Child: rate, block limit, field units and spectra type come from the parent. Does not
    // register itself with the parent; addChild does.
    DecimationTreeNode(DecimationTreeNode* parent, const double* h, unsigned short N, unsigned short D,
                       unsigned short A, std::string name);
    ~DecimationTreeNode();
    DecimationTreeNode(const DecimationTreeNode&) = delete;
    DecimationTreeNode& operator=(const DecimationTreeNode&) = delete;

    void initialize(const double* h, unsigned short N, unsigned short A);

    std::shared_ptr<DecimationTreeNode> addChild(const double* h, unsigned short N, unsigned short D,
                                                 unsigned short A, std::string name);
    // A non-decimating FIR child (D = 1, A = 1).
    std::shared_ptr<DecimationTreeNode> addChild(const std::vector<double>& h, std::string name);

    std::shared_ptr<Estimator> add_estimator(unsigned int windowLength, double eLineLength, char channelType,
                                             const CalibrationLUT& lut, double overlap);
    std::shared_ptr<Estimator> add_estimator(unsigned int windowLength, double eLineLength, char channelType,
                                             const CalibrationLUT& lut,
                                             const std::vector<unsigned int>& cycles, double overlap);

    // Pushes one block (at most the maximum input length, else VtException type 4) through
    // this node and its subtree; estimates are appended per frequency, descendants first.
    void process_buffer(const double* x, unsigned long n, EstimateMap& estimates);
    void process_buffer(const std::vector<double>& x, EstimateMap& estimates);

    void populateMaxEstimatesTree(unsigned int seconds, std::map<double, double>& maxEstimates) const;
    void reset();

    // Response of this node's own filter at f (1 for a pass-through).
    std::complex<double> getFilterResponse(double f) const;

    DecimationTreeNode* getParent() const { return parent; }
    unsigned short getDecimationFactor() const { return D; }
    double getInputRate() const { return inputRate; }
    double getOutputRate() const { return outputRate; }
    unsigned int getMaxInputLength() const { return maxInputLength; }
    unsigned int getMaxOutputLength() const { return maxOutputLength; }
    const std::vector<std::shared_ptr<DecimationTreeNode>>& getChildren() const { return children; }
    const std::vector<std::shared_ptr<Estimator>>& getEstimators() const { return estimators; }
    const std::string& getName() const { return name; }
    bool hasDecimator() const { return decimator != nullptr; }
    bool hasFilter() const { return fir != nullptr; }
    // Coefficients of the node's filter; empty for a pass-through.
    std::vector<double> getCoefficients() const;

private:
    DecimationTreeNode* parent = nullptr;
    uint16_t D;
    double inputRate;
    double outputRate;
    uint32_t maxInputLength;
    uint32_t maxOutputLength = 0;
    std::unique_ptr<Decimator> decimator;
    std::unique_ptr<FilterFIRGeneric> fir;
    std::vector<std::shared_ptr<DecimationTreeNode>> children;
    std::vector<std::shared_ptr<Estimator>> estimators;
    bool fieldUnits;
    Estimator::SpectraType spectraType;
    std::string name;
};
