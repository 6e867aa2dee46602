#pragma once

#include "sites/PNTChannelPairData.h"
#include "vtlib/dsp/Estimator.h"
#include "vtlib/dsp/EstimatorParams_S.h"
#include "vtlib/engine/MatrixMT.h"
#include "vtlib/results/PNTChannelConfig.h"
#include "vtlib/results/PNTResultFileHandler.h"

#include <QString>
#include <QVector>

#include <array>
#include <map>
#include <memory>
#include <vector>

struct ProcmetaData;

// The result of a parallel noise test: per frequency and ordered pair of the seven components,
// both channels' magnitudes, the noise level, the coherence and the ratio; kept in the PNT
// result file's handler and laid out as plot series per pair.
class PNTProcessOutput {
public:
    static constexpr int CHANNELS = 7;

    void setupChannelConfigurations(const ProcmetaData& metadata);
    bool loadFromFile(const QString& path, const ProcmetaData& metadata);
    void loadFromCrossPowers(const std::map<double, MatrixMT>& averages,
                             const std::map<double, std::shared_ptr<EstimatorParams_S>>& estimatorParams,
                             Estimator::SpectraType spectraType);
    void populatePlottableData();
    bool saveResultsToFile(const QString& path);
    // One pair's results as a ';'-separated file in the C number format; false when the file
    // cannot be written completely (an existing file is then left as it was).
    bool dumpToCSV(const QString& path, const QString& header, int i, int j) const;

    QString getprocessedSiteUUID() const;
    int getNumberOfFrequencies() const;
    int getNumChannels() const { return int(m_configs.size()); }
    const QVector<double>& getFrequencies() const { return m_frequencies; }
    const PNTChannelPairData& getPairData(int i, int j) const { return m_pairs.at(size_t(i * CHANNELS + j)); }
    const std::vector<PNTChannelConfig>& getChannelConfigs() const { return m_configs; }
    const PNTResultFileHandler& getResultHandler() const { return m_results; }

private:
    QVector<double> m_frequencies;
    std::array<PNTChannelPairData, CHANNELS * CHANNELS> m_pairs;
    PNTResultFileHandler m_results;
    std::vector<PNTChannelConfig> m_configs;
};
