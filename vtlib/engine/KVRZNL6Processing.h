#pragma once

#include "vtlib/engine/MTProcessing.h"
#include "vtlib/recording/RDK712RawTSSteamer.h"
#include "vtlib/recording/tsHeaderV1_S.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// MT run over a recording kept only as raw full-rate files: one level, 10-second blocks,
// one streaming reader and one full-rate tree per channel. A block in which any reader had
// to realign its frames is dropped and the trees start afresh.
class KVRZNL6Processing : public MTProcessing {
public:
    KVRZNL6Processing(unsigned startTime, unsigned stopTime, MTProcessingParams params,
                      SystemResponse* response);
    ~KVRZNL6Processing() override;

    // Checks the channel's first raw file and builds its tree; normalises params.tsPath in
    // place. Throws VtException (type 13) for a missing or decimated file, a header that is no
    // usable raw header (its rate beyond what receivers record) or a sampling rate other than
    // the first channel's.
    void setupChannel(ProcessingComponents component, ChanParams& params) override;

    double getSamplingRate() const { return samplingRate; }
    // Per target frequency, the overlap inflation of the estimators of a raw run at the rate.
    static std::map<double, double> rawOverlapInflations(double samplingRate, float combFilter);
    // The same for a run over the channel whose raw files start with tsPath, at the rate its
    // file header gives, as setupChannel takes it. Throws VtException as setupChannel does.
    static std::map<double, double> rawOverlapInflations(std::string tsPath, float combFilter);

protected:
    // The header of the channel's first raw file; throws VtException (type 13) when there is none.
    static tsHeaderV1_S firstHeader(const std::string& tsPath, std::string* fileName);
    bool acquireSamplesAndEstimates(unsigned level, bool* endOfData) override;
    void initializeCpDivider();
    void initializeTsReaders();

    double samplingRate = 0.0;
    std::map<ProcessingComponents, std::string> channelPaths;
    std::map<ProcessingComponents, std::unique_ptr<RDK712RawTSSteamer>> streamers;
    bool readersInitialised = false;
    bool cpDividerInitialised = false;

private:
    std::map<ProcessingComponents, std::vector<double>> blockSamples;
};
