#pragma once

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/dsp/Estimator.h"
#include "vtlib/dsp/EstimatorParams_S.h"
#include "vtlib/engine/MatrixMT.h"
#include "vtlib/results/PNTChannelConfig.h"
#include "vtlib/results/PNTResultMatrix.h"

#include <complex>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Parallel noise test: from the averaged 7x7 cross-power matrix of every frequency, the
// amplitude of each channel and, for every pair, their coherence, amplitude ratio and
// the noise level sqrt(1 - coherence) x the larger amplitude.
class PNTCalculator {
public:
    explicit PNTCalculator(const std::vector<PNTChannelConfig>& configs);

    // Stores every matrix scaled to physical units (scaleCrossPower).
    void processAvgPowerDump(const std::map<double, MatrixMT>& averagedPowers);
    // Throws std::out_of_range for a component without a configuration.
    std::complex<double> scaleCrossPower(std::complex<double> value, unsigned i, unsigned j) const;
    // Spectra type 1 needs the estimator parameters of every frequency (std::out_of_range
    // otherwise).
    void processPNT(Estimator::SpectraType type);
    static std::string getSignalUnits(PNTChannelConfig ci, PNTChannelConfig cj);
    std::map<double, PNTPairRecord> getPNTResults(ProcessingComponents i, ProcessingComponents j) const;
    // One file per ordered pair of different channels: folder/ExEy<suffix>.csv ...
    void dumpToCSV(const std::string& folder, std::string suffix) const;

    std::map<double, std::shared_ptr<EstimatorParams_S>>& estimatorParams() { return m_estimatorParams; }
    const std::map<double, PNTResultMatrix>& results() const { return m_results; }
    const std::map<double, MatrixMT>& averagedPowers() const { return m_averagedPowers; }

private:
    std::vector<PNTChannelConfig> m_configs;
    std::map<double, MatrixMT> m_averagedPowers;
    std::map<double, std::shared_ptr<EstimatorParams_S>> m_estimatorParams;
    std::map<double, PNTResultMatrix> m_results;
};
