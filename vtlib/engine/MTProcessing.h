#pragma once

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/dsp/ChanParams.h"
#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/CrossPowerOut_t.h"
#include "vtlib/engine/DecimationTree_Base.h"
#include "vtlib/engine/MTOutParams.h"
#include "vtlib/engine/MTProcessingParams.h"
#include "vtlib/engine/MatrixMT.h"
#include "vtlib/dsp/ProcessType.h"
#include "vtlib/engine/Robust.h"
#include "vtlib/engine/RobustMetadata.h"

#include <array>
#include <atomic>
#include <chrono>
#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class SystemResponse;

// The engine of one MT run. A driver reads the channels block by block and fills each
// channel's estimate map through its decimation trees; the engine forms the 7x7
// cross-powers rotated to true north, pools them per level and frequency, reduces each
// pool robustly into one segment and keeps the segments and their averages.
//
// Threads: process() and runRobustTemplates() run on one worker thread; another thread may
// read elapsedSeconds at any time, set stopRequested, and call getProcOutput() and
// getAvgCrossPowersWithoutRobust(). Those two hand the accumulators over only while the
// worker is parked between blocks (or not running), and wait at most pollWaitLimit for it.
class MTProcessing {
public:
    using EstimateMap = std::map<double, std::vector<std::complex<double>>>;

    virtual ~MTProcessing();
    MTProcessing(const MTProcessing&) = delete;
    MTProcessing& operator=(const MTProcessing&) = delete;

    // The worker loop: runs the blocks from startTime until stopTime, the end of the data
    // or a stop request.
    virtual void process();
    // Opens the channel's files and builds its trees; call once per channel, in ascending
    // component order, before process().
    virtual void setupChannel(ProcessingComponents component, ChanParams& params) = 0;
    // Validates the channel set and fills the matrix slots; throws VtException when a
    // mandatory channel is missing.
    virtual bool checkProcessingParams();
    // Reduces one pool of n matrices, handed out chunk by chunk, into one cross-power segment
    // of the frequency.
    virtual void assembleOutputs(double frequency, size_t n, const MatrixChunkSource& matrices, int level);

    void rotateToTrueN(double azimuth, std::complex<double> a, std::complex<double> b,
                       std::complex<double>& outA, std::complex<double>& outB) const;
    // One cross-power matrix per window; hz may be null (row and column stay zero). A vector
    // shorter than ex throws std::out_of_range.
    void assembleXPowMatrices(const std::vector<std::complex<double>>* ex,
                              const std::vector<std::complex<double>>* ey,
                              const std::vector<std::complex<double>>* hx,
                              const std::vector<std::complex<double>>* hy,
                              const std::vector<std::complex<double>>* hz,
                              const std::vector<std::complex<double>>* rx,
                              const std::vector<std::complex<double>>* ry, std::vector<MatrixMT>& out) const;

    // Averaged cross-powers of the segments so far. From another thread while the run goes
    // on: waits at most pollWaitLimit for the worker to park; when it does not, the result
    // of the previous call comes back unchanged.
    const std::map<double, CrossPowerAvgOut>& getProcOutput();
    // Plain averages of the reduced matrices, with the same hand-off.
    const std::map<double, MatrixMT>& getAvgCrossPowersWithoutRobust();
    void calculateMTOutputs();
    // Applies every robust template to the finished run; false while process() runs.
    bool runRobustTemplates();

    const std::map<double, MTOutParams>& getMtOutputs() const { return mtOutputs; }
    // Per target frequency, the overlap inflation of the estimator behind it (empty before the
    // channels are set up): what turns the records' window counts into independent estimates.
    std::map<double, double> overlapInflations() const;
    unsigned getBlockSeconds() const { return blockSeconds; }
    const std::vector<ProcessingComponents>& getChannels() const { return channels; }
    const std::array<ProcessingComponents, 7>& getComponentSlots() const { return componentSlots; }
    const std::map<double, std::vector<MatrixMT>>& getSegmentMatrices() const { return segmentMatrices; }
    const std::array<std::map<double, unsigned>, 4>& getCpDivider() const { return cpDivider; }

    // Seconds of the run already processed, counted from startTime; readable at any time.
    std::atomic<unsigned> elapsedSeconds{0};
    // Set by the application to cancel; also set by the engine at the end of the data.
    std::atomic<bool> stopRequested{false};
    // Per frequency, one record per emitted segment: the site's cross-power file.
    std::map<double, std::vector<CrossPowerOut_t>> crossPowerSegments;
    // Per applied template: the template and its keep/reject mask per frequency.
    std::vector<std::pair<RobustMetadata, std::map<double, std::vector<bool>>>> robustResults;
    // Longest a poll waits for the worker to reach the end of its block.
    std::chrono::milliseconds pollWaitLimit{500};

protected:
    // Takes ownership of response (also when the constructor throws). Throws VtException
    // when stopTime is not after startTime.
    MTProcessing(unsigned startTime, unsigned stopTime, MTProcessingParams params, SystemResponse* response,
                 bool syncChannels);

    // Reads the next block of every channel for one level and fills channelEstimates.
    virtual bool acquireSamplesAndEstimates(unsigned level, bool* endOfData) = 0;
    // Lines the channels up before the first block; the base does nothing.
    virtual bool acquireSamplesUntilSynced(unsigned* syncedSeconds);

    void setupExtraChannelData(ProcessingComponents component, unsigned recStartTime, double azimuth,
                               bool invert);
    // Sets how many completed batches of each level and frequency are pooled into one segment,
    // so that long runs keep about maxSegmentsPerFrequency segments per frequency.
    void populateCPDivider(const std::vector<std::map<double, double>>& maxEstimates,
                           const std::vector<unsigned>& levelSeconds);
    // Throws VtException (type 34) when the data ended more than one block before stopTime.
    void checkForCompleteProcessing();
    // The channel's table in the first response set; an empty table when it has none.
    // Throws VtException when the run has no response set at all.
    CalibrationLUT channelResponse(ProcessingComponents component) const;

    uint32_t maxSegmentsPerFrequency = 17280;
    uint32_t minEstimatesLastLevel = 2;
    uint32_t minEstimatesOtherLevels = 2;
    uint32_t blockSeconds = 0;
    uint32_t startTime = 0;
    uint32_t stopTime = 0;
    int16_t referenceType = 1;
    ProcessType processType = PROCESS_ORTHOGONAL;
    float combFilter = 0.0f;
    RobustMetadata robust;
    std::vector<RobustMetadata> robustTemplates;
    std::map<ProcessingComponents, bool> channelInverted;
    std::map<double, std::vector<MatrixMT>> segmentMatrices;
    std::map<ProcessingComponents, unsigned> channelStartOffsets;
    std::map<ProcessingComponents, double> channelAzimuths;
    std::map<ProcessingComponents, std::shared_ptr<EstimateMap>> channelEstimates;
    std::map<ProcessingComponents, std::array<std::unique_ptr<DecimationTree_Base>, 4>> decimationTrees;
    std::map<double, CrossPowerAvgOut> avgCrossPowers;
    std::map<double, MatrixMT> avgCrossPowersWithoutRobust;
    std::map<double, MTOutParams> mtOutputs;
    std::vector<ProcessingComponents> channels;
    uint32_t numLevels = 0;
    uint32_t lastLevel = 0;
    std::unique_ptr<SystemResponse> systemResponse;
    std::array<ProcessingComponents, 7> componentSlots{Ex, Ey, Hx, Hy, Hz, Rx, Ry};
    std::array<std::map<double, unsigned>, 4> cpDivider;
    std::array<std::map<double, unsigned>, 4> cpDividerCount;
    double declination = 0.0;
    bool syncChannels = false;
    std::atomic<bool> outputRequested{false};
    std::atomic<bool> workerParked{false};
    std::atomic<bool> running{false};
    bool outputsCurrent = false;
    bool singularReferenceReported = false; // said once per run

private:
    // Cross-powers of the level's latest estimates into the pools, then the emission rule.
    void processLevelEstimates(unsigned level);
    void applyEmissionRule(unsigned level, double frequency);
    // Per estimate of in[0], the seven spectra rotated to true north, written to out[0 ..].
    // The inputs are checked by the caller.
    void writeRotatedSpectra(const std::vector<std::complex<double>>* const in[7], std::complex<double>* out) const;
    static void checkXPowInputs(const std::vector<std::complex<double>>* const in[7]);
    // The matrices X X^H of count sets of seven rotated spectra.
    static void formXPowMatrices(const std::complex<double>* x, size_t count, MatrixMT* out);
    // Worker side of the hand-off: parks while a poll reads.
    void parkIfRequested();
    // Polling side: true when the accumulators may be read; then releaseWorker() must follow.
    bool acquireAccumulators();
    void releaseWorker();
    // Whether a block that starts now still ends before stopTime.
    bool blockFitsBeforeStop() const;

    // Estimates of one level and frequency waiting for the emission rule, kept as their seven
    // rotated spectra: a seventh of the size of the matrices, which are formed a chunk at a
    // time when the pool is reduced. The storage only grows and is written over.
    struct Pool {
        std::vector<std::complex<double>> spectra; // 7 per estimate
        size_t count = 0;
    };
    std::vector<MatrixMT> chunkMatrices; // the chunk of a pool being reduced
    // Per level: pending matrix count and pooled matrices per frequency.
    std::array<std::map<double, unsigned>, 4> pending;
    std::array<std::map<double, Pool>, 4> pools;
};
