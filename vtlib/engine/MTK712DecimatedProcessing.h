#pragma once

#include "vtlib/engine/MTProcessing.h"
#include "vtlib/recording/DecimationLevel.h"
#include "vtlib/recording/RDK712DecTSReadersContainer.h"
#include "vtlib/recording/decimationScheme.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CalibrationLUT;

// MT run over a decimated recording: per channel one file series per decimation level,
// read block by block, one tree per channel and level, channels lined up in time before
// the first block.
class MTK712DecimatedProcessing : public MTProcessing {
public:
    // Throws VtException (type 13) for a scheme without levels or with more than four.
    MTK712DecimatedProcessing(unsigned startTime, unsigned stopTime, MTProcessingParams params,
                              SystemResponse* response, decimationScheme scheme);
    ~MTK712DecimatedProcessing() override;

    // Checks the channel's first file of the last level and builds its trees; normalises
    // params.tsPath in place.
    void setupChannel(ProcessingComponents component, ChanParams& params) override;

    // The tree of one level, chosen by its file extension and the other levels present.
    static std::unique_ptr<DecimationTree_Base>
    instantiateDecimationTree(const std::vector<DecimationLevel>& levels, unsigned levelIndex,
                              unsigned samplingRate, double minFrequency, char channelType,
                              float dipoleLength, CalibrationLUT& lut, unsigned maxInputLength,
                              bool fieldUnits, float combFilter);
    // Per level, the most estimates per target frequency in one period of the level.
    std::vector<std::map<double, double>> getTotalEstimatesByDecLvl();
    // Per target frequency, the overlap inflation of the estimators a run over the scheme
    // builds (as MTProcessing::overlapInflations gives it during the run).
    static std::map<double, double> schemeOverlapInflations(decimationScheme scheme, float combFilter);

protected:
    bool acquireSamplesAndEstimates(unsigned level, bool* endOfData) override;
    bool acquireSamplesUntilSynced(unsigned* syncedSeconds) override;

    void initializeTsReaders();
    void processChannelDataBuffer(std::map<ProcessingComponents, std::vector<double>>& samples,
                                  unsigned& level, std::map<ProcessingComponents, bool>& resetOnly);

    std::vector<DecimationLevel> levels;
    std::map<ProcessingComponents, std::unique_ptr<RDK712DecTSReadersContainer>> readers;
    std::map<ProcessingComponents, std::string> channelPaths;
    std::map<ProcessingComponents, std::vector<int8_t>> channelLevelCorrections;
    bool readersInitialised = false;

private:
    int correction(ProcessingComponents c, unsigned level) const;
    // Per channel, the samples of the current block.
    std::map<ProcessingComponents, std::vector<double>> blockSamples;
    std::map<ProcessingComponents, bool> noReset;
};
