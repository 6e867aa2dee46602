/*
 * Drives one MT run block by block. process() asks the derived reader for each level's estimates,
 * processLevelEstimates() rotates the seven slots' spectra to true north and pools them per level
 * and frequency, and applyEmissionRule() reduces a complete pool through pyramidalJackknife into
 * one cross-power segment. checkProcessingParams() must run first, since it fills componentSlots,
 * which maps each of the seven matrix positions to a channel that was set up. Another thread reads
 * the segments only through the hand-off on outputRequested and workerParked. calculateMTOutputs()
 * turns the averaged segments into MT parameters, and runRobustTemplates() edits the finished
 * segments once the run is over.
 */
#include "vtlib/engine/MTProcessing.h"

#include "vtlib/base/VtException.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/MTEditing.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/engine/Robust.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Sleep between two looks at a hand-off flag.
constexpr std::chrono::nanoseconds kHandOffSleep{25};

} // namespace

MTProcessing::MTProcessing(unsigned startTime_, unsigned stopTime_, MTProcessingParams params,
                           SystemResponse* response, bool syncChannels_)
    : startTime(startTime_), stopTime(stopTime_), referenceType(params.referenceType),
      processType(params.processType), combFilter(params.combFilter), robust(params.robust),
      robustTemplates(params.robustTemplates), systemResponse(response), declination(params.declination),
      syncChannels(syncChannels_) {
    // Equal start and stop times are rejected too, so a run always spans at least one second.
    if (stopTime <= startTime)
        throw VtException("The processing requested has zero or negative length", "fdlib/MTProcessing:21",
                          VT_INVALID_PARAMETER);
    // Out-of-range declination only warns; the value still enters every rotation.
    if (std::abs(declination) > kPi / 2)
        std::cout << "Warning: Declination out of range, the result may not be useful" << std::endl;
}

MTProcessing::~MTProcessing() = default;

// Returning false leaves syncedSeconds at zero, so process() falls through to the normal read of
// level 0 in the same pass and overwrites ok.
bool MTProcessing::acquireSamplesUntilSynced(unsigned* /*syncedSeconds*/) {
    return false;
}

void MTProcessing::setupExtraChannelData(ProcessingComponents component, unsigned recStartTime,
                                         double azimuth, bool invert) {
    // The subtraction is unsigned, so the precondition is that the recording starts no later than
    // startTime.
    channelStartOffsets[component] = startTime - recStartTime;
    // Parallel runs do not rotate channels: every azimuth is stored as zero, and rotateToTrueN
    // then turns only by the declination.
    if (isParallelProcessType(processType)) {
        channelAzimuths[component] = 0.0;
    } else {
        if (std::abs(azimuth) > kPi / 4)
            std::cout << "Warning: Channel " << static_cast<int>(component)
                      << " azimuth exceeded limit, processing result may not be meaningful." << std::endl;
        channelAzimuths[component] = azimuth;
    }
    channelInverted[component] = invert;
    // A repeated component keeps its first place in channels, while the map entries above take the
    // latest values.
    if (std::find(channels.begin(), channels.end(), component) != channels.end())
        std::cout << "Warning: Channel has been set more than once, some memory leaked." << std::flush;
    else
        channels.push_back(component);
}

CalibrationLUT MTProcessing::channelResponse(ProcessingComponents component) const {
    // A null systemResponse leaves sets empty and so ends in the throw below.
    std::vector<std::map<ProcessingComponents, CalibrationLUT>> sets;
    if (systemResponse)
        sets = systemResponse->getSystemResponses();
    // Without any response set the spectra could not be calibrated; refuse rather than
    // hand out uncalibrated results.
    if (sets.empty())
        throw VtException("The system response of the run holds no channel responses. Cannot process.",
                          VT_LOCATION("fdlib/MTProcessing"), VT_INVALID_DATA);
    // Only the first response set is consulted; a component missing from it yields a
    // default-constructed table.
    const auto it = sets.front().find(component);
    return it != sets.front().end() ? it->second : CalibrationLUT();
}

bool MTProcessing::checkProcessingParams() {
    // Sorting makes channels.front() the lowest component, which the parallel branch uses to fill
    // absent slots.
    std::sort(channels.begin(), channels.end());
    const bool parallel = isParallelProcessType(processType);
    // A parallel run needs two channels; orthogonal and white-noise runs need four.
    if (parallel && channels.size() < 2)
        throw VtException("Missing mandatory channel to run a parallel process. Cannot process.",
                          "fdlib/MTProcessing:174", VT_INVALID_INPUT);
    if (!parallel && channels.size() < 4)
        throw VtException("Missing mandatory channel to run an Orthogonal/White Noise. Cannot process.",
                          "fdlib/MTProcessing:177", VT_INVALID_INPUT);
    for (ProcessingComponents c : channels) {
        // Components above Ry have no position among the seven matrix slots.
        if (c > Ry)
            throw VtException("Unknown channel is set. Cannot process.", "fdlib/MTProcessing:205",
                              VT_INVALID_INPUT);
    }
    auto has = [this](ProcessingComponents c) {
        return std::find(channels.begin(), channels.end(), c) != channels.end();
    };
    // The slots start as the identity: slot i reads component i.
    for (int i = 0; i < 7; ++i)
        componentSlots[i] = static_cast<ProcessingComponents>(i);

    // Each absent slot points at the lowest channel so that every slot has an estimate map to
    // read. For example, channels {Hx, Hy} fill slots Ex, Ey, Hz, Rx and Ry with Hx.
    if (parallel) {
        for (int i = 0; i < 7; ++i) {
            if (!has(static_cast<ProcessingComponents>(i)))
                componentSlots[i] = channels.front();
        }
        return true;
    }
    if (!has(Ex) || !has(Ey) || !has(Hx) || !has(Hy))
        throw VtException("Missing mandatory channel to run an Orthogonal/White Noise. Cannot process.",
                          "fdlib/MTProcessing:209", VT_INVALID_INPUT);
    // Without Hz its slot reads Hy, so processLevelEstimates still finds a map there.
    if (!has(Hz))
        componentSlots[Hz] = Hy;
    // Missing either remote channel replaces both reference slots with local ones. referenceType 1
    // uses the magnetics, 0 the electrics, and any other value throws.
    if (!has(Rx) || !has(Ry)) {
        if (referenceType == 1) {
            componentSlots[Rx] = Hx;
            componentSlots[Ry] = Hy;
        } else if (referenceType == 0) {
            componentSlots[Rx] = Ex;
            componentSlots[Ry] = Ey;
        } else {
            throw VtException("Invalid local reference type requested", "fdlib/MTProcessing:238",
                              VT_INVALID_ARGUMENT);
        }
    }
    return true;
}

void MTProcessing::rotateToTrueN(double azimuth, std::complex<double> a, std::complex<double> b,
                                 std::complex<double>& outA, std::complex<double>& outB) const {
    // The total angle is the channel azimuth plus the declination, in radians.
    const double theta = azimuth + declination;
    // An angle of exactly zero skips the trigonometry, so the spectra pass through bit for bit.
    if (theta == 0.0) {
        outA = a;
        outB = b;
        return;
    }
    const double c = std::cos(theta), s = std::sin(theta);
    // This is a plane rotation of the pair (a, b). For example, theta = π/2 gives outA = -b and
    // outB = a.
    outA = a * c - b * s;
    outB = b * c + a * s;
}

void MTProcessing::assembleXPowMatrices(
    const std::vector<std::complex<double>>* ex, const std::vector<std::complex<double>>* ey,
    const std::vector<std::complex<double>>* hx, const std::vector<std::complex<double>>* hy,
    const std::vector<std::complex<double>>* hz, const std::vector<std::complex<double>>* rx,
    const std::vector<std::complex<double>>* ry, std::vector<MatrixMT>& out) const {
    out.clear();
    const std::vector<std::complex<double>>* in[7] = {ex, ey, hx, hy, hz, rx, ry};
    // A null ex gives an empty result, because the window count is taken from ex.
    if (!in[0])
        return;
    checkXPowInputs(in);
    // The seven spectra of each window are interleaved: window k occupies entries 7k to 7k+6.
    std::vector<std::complex<double>> spectra(7 * in[0]->size());
    writeRotatedSpectra(in, spectra.data());
    out.resize(in[0]->size());
    formXPowMatrices(spectra.data(), out.size(), out.data());
}

void MTProcessing::checkXPowInputs(const std::vector<std::complex<double>>* const in[7]) {
    const size_t n = in[0]->size();
    // Only shorter non-null inputs throw. Longer ones are read up to ex's length, and null ones
    // read as zero in writeRotatedSpectra.
    for (int i = 1; i < 7; ++i) {
        if (in[i] && in[i]->size() < n)
            throw std::out_of_range("cross-power input shorter than the Ex estimates");
    }
}

void MTProcessing::writeRotatedSpectra(const std::vector<std::complex<double>>* const in[7],
                                       std::complex<double>* out) const {
    const size_t n = in[0]->size();
    // This is the azimuth of the channel filling the slot; a channel with none recorded counts as
    // zero.
    auto azimuthOf = [this](int slot) {
        const auto it = channelAzimuths.find(componentSlots[slot]);
        return it != channelAzimuths.end() ? it->second : 0.0;
    };
    // One angle serves each pair: the Ex slot's azimuth rotates the E pair, Hx's the H pair and
    // Rx's the reference pair, while Hz stays unrotated.
    const double azE = azimuthOf(0), azH = azimuthOf(2), azR = azimuthOf(5);
    auto at = [&](int i, size_t k) { return in[i] ? (*in[i])[k] : std::complex<double>(0.0, 0.0); };
    for (size_t k = 0; k < n; ++k) {
        std::complex<double>* X = out + 7 * k;
        rotateToTrueN(azE, at(0, k), at(1, k), X[0], X[1]);
        rotateToTrueN(azH, at(2, k), at(3, k), X[2], X[3]);
        X[4] = at(4, k);
        rotateToTrueN(azR, at(5, k), at(6, k), X[5], X[6]);
    }
}

void MTProcessing::formXPowMatrices(const std::complex<double>* x, size_t count, MatrixMT* out) {
    for (size_t k = 0; k < count; ++k) {
        const std::complex<double>* X = x + 7 * k;
        // X X^H: the upper triangle and its mirror. The mirror is exact, since b conj(a) is
        // the conjugate of a conj(b) to the bit.
        MatrixMT& m = out[k];
        for (int j = 0; j < 7; ++j) {
            const std::complex<double> cj = std::conj(X[j]);
            // Only i < j is computed. For example, j = 2 writes (0,2) and (1,2) and then mirrors
            // them.
            for (int i = 0; i < j; ++i) {
                const std::complex<double> v = X[i] * cj;
                m(i, j) = v;
                m(j, i) = std::conj(v);
            }
            // The diagonal a conj(a) has a zero imaginary part.
            m(j, j) = X[j] * cj;
        }
    }
}

void MTProcessing::process() {
    running = true;
    // The guard clears running on every exit, throws included, so pollers stop waiting and
    // runRobustTemplates is allowed afterwards.
    struct ClearRunning {
        std::atomic<bool>& flag;
        ~ClearRunning() { flag = false; }
    } clearRunning{running};

    // A poll that began before the run may still be reading.
    parkIfRequested();
    // This call must precede the loop, because processLevelEstimates reads the componentSlots it
    // fills.
    if (!checkProcessingParams())
        return;

    unsigned syncedSeconds = 0;
    bool firstBlock = true;
    // A run shorter than one block processes nothing.
    if (!blockFitsBeforeStop())
        return;

    while (!stopRequested) {
        bool endOfData = false;
        // level is advanced by hand inside the loop, because the synchronisation path can jump
        // straight to lastLevel.
        for (unsigned level = 0; level < numLevels;) {
            bool ok = true;
            // Synchronisation runs once, before level 0 of the first block.
            if (level == 0 && firstBlock && syncChannels) {
                ok = acquireSamplesUntilSynced(&syncedSeconds);
                firstBlock = false;
            }
            if (syncedSeconds != 0) {
                // With one level the synced seconds are counted and cleared here. After the loop
                // the block's blockSeconds are still added on top.
                if (numLevels == 1) {
                    // The readers now stand at the common start; nothing is read in this block.
                    elapsedSeconds = elapsedSeconds + syncedSeconds;
                    syncedSeconds = 0;
                    ++level;
                    continue;
                }
                // The synchronisation has produced the last level's estimates of the gap.
                level = lastLevel;
                if (endOfData)
                    break;
            } else {
                // On end of data the loop breaks before anything of this read is pooled.
                ok = acquireSamplesAndEstimates(level, &endOfData);
                if (endOfData)
                    break;
            }
            // Estimates are pooled only when the read reported success.
            if (ok)
                processLevelEstimates(level);
            if (stopRequested)
                break;
            ++level;
        }
        // End of data becomes a stop, so the outer loop ends. Otherwise a pending poll is served
        // here, at the block boundary.
        if (endOfData)
            stopRequested = true;
        else if (!stopRequested)
            parkIfRequested();

        // A synchronised block advances the clock by the synced seconds instead of blockSeconds.
        if (syncedSeconds != 0) {
            elapsedSeconds = elapsedSeconds + syncedSeconds;
            syncedSeconds = 0;
        } else {
            elapsedSeconds = elapsedSeconds + blockSeconds;
        }
        // The loop stops before a block that would end past stopTime, so a tail shorter than one
        // block is not read.
        if (endOfData || !blockFitsBeforeStop())
            break;
    }
}

bool MTProcessing::blockFitsBeforeStop() const {
    // The 64-bit sum cannot wrap. For example, with start 100, block 60 and stop 200, elapsed 0
    // fits (160 ≤ 200) but elapsed 60 does not (220).
    return uint64_t(elapsedSeconds) + startTime + blockSeconds <= stopTime;
}

void MTProcessing::processLevelEstimates(unsigned level) {
    // The Ex slot's map decides the frequencies. Every other slot's map must hold each of them, or
    // at() throws std::out_of_range.
    const EstimateMap& slot0 = *channelEstimates.at(componentSlots[0]);
    const EstimateMap* maps[7];
    for (int i = 0; i < 7; ++i)
        maps[i] = channelEstimates.at(componentSlots[i]).get();
    // operator[] creates the level's maps and each frequency's pool on first use.
    std::map<double, Pool>& levelPools = pools[level];
    std::map<double, unsigned>& levelPending = pending[level];
    for (const auto& entry : slot0) {
        const double f = entry.first;
        const std::vector<std::complex<double>>* in[7];
        in[0] = &entry.second;
        for (int i = 1; i < 7; ++i)
            in[i] = &maps[i]->at(f);
        checkXPowInputs(in);
        const size_t n = entry.second.size();
        Pool& pool = levelPools[f];
        // The storage grows to hold the new estimates after those already pooled and never
        // shrinks, so an emptied pool is simply overwritten.
        if (pool.spectra.size() < 7 * (pool.count + n))
            pool.spectra.resize(7 * (pool.count + n));
        writeRotatedSpectra(in, pool.spectra.data() + 7 * pool.count);
        pool.count += n;
        // pending restarts at each completed batch, but pool.count restarts only when a segment is
        // emitted, so with a divider one pool spans several batches.
        levelPending[f] += static_cast<unsigned>(n);
        applyEmissionRule(level, f);
    }
}

void MTProcessing::applyEmissionRule(unsigned level, double f) {
    // A batch is complete once minimum estimates have arrived since the last one. With minimum 2
    // and one estimate per block, a batch completes every second block.
    const unsigned minimum = level == lastLevel ? minEstimatesLastLevel : minEstimatesOtherLevels;
    unsigned& count = pending[level][f];
    if (count < minimum)
        return;
    count = 0;

    const auto d = cpDivider[level].find(f);
    const unsigned divider = d != cpDivider[level].end() ? d->second : 0;
    // A divider of 0 or 1, or a frequency without an entry, emits every batch; a divider d pools d
    // batches into one segment.
    if (divider >= 2) {
        unsigned& pooled = cpDividerCount[level][f];
        // With divider 3, batches 1 and 2 raise pooled to 1 and 2 and return, and batch 3 resets
        // it to zero and emits.
        if (pooled < divider - 1) {
            ++pooled;
            // Keep pooling unless this is the run's last block.
            if (uint64_t(elapsedSeconds) + startTime + blockSeconds < stopTime)
                return;
        } else {
            pooled = 0;
        }
    }
    Pool& pool = pools[level][f];
    const std::complex<double>* spectra = pool.spectra.data();
    // The pooled spectra become matrices only chunk by chunk, as the jackknife asks for them.
    // chunkMatrices is reused, so it never holds more matrices than the largest chunk requested.
    assembleOutputs(
        f, pool.count,
        [this, spectra](size_t first, size_t count) {
            if (chunkMatrices.size() < count)
                chunkMatrices.resize(count);
            formXPowMatrices(spectra + 7 * first, count, chunkMatrices.data());
            return static_cast<const MatrixMT*>(chunkMatrices.data());
        },
        static_cast<int>(level));
    // Emptying the pool lets the next batch write from the start of the storage.
    pool.count = 0;
}

void MTProcessing::assembleOutputs(double frequency, size_t n, const MatrixChunkSource& matrices, int level) {
    // The run's own robust settings apply here; per-template editing comes later in
    // runRobustTemplates.
    const JackknifeResult r = pyramidalJackknife(n, matrices, MIN_CPOW_FOR_JACKKNIFE, robust.threshold,
                                                 robust.maxRejectionRatio, robust.algorithm, frequency);
    // Every segment's reduced matrix is kept for the plain averages.
    segmentMatrices[frequency].push_back(r.finalAverage);

    // The windows the average rests on, rejections inside chunks included: the errors of the
    // record and of every average it joins are formed from this count.
    uint64_t count = r.numAveraged;
    // The record's numEstimates is 16-bit, so larger counts are clamped to 65535 with a warning.
    if (count > 65535) {
        std::cout << "Warning: counter overflow! Number of estimates may not be saved properly." << std::endl;
        count = 65535;
    }
    CrossPowerOut_t record;
    record.level = static_cast<uint16_t>(level);
    record.frequency = frequency;
    // A segment's time is the start of the current block, in seconds from startTime.
    record.time = static_cast<double>(elapsedSeconds.load());
    record.weight = 1.0;
    record.crossPower = CrossPowerCompact_t(r.finalAverage);
    record.enabled = 1;
    record.numEstimates = static_cast<uint16_t>(count);
    crossPowerSegments[frequency].push_back(record);
    // This marks the MT outputs stale, so the next calculateMTOutputs recomputes them.
    outputsCurrent = false;
}

void MTProcessing::populateCPDivider(const std::vector<std::map<double, double>>& maxEstimates,
                                     const std::vector<unsigned>& levelSeconds) {
    // Each processed level needs its own map of the most estimates per frequency.
    if (maxEstimates.size() < numLevels)
        throw VtException(
            "Number of decimation levels greater than the number of indices of estimated data segments",
            "fdlib/MTProcessing:568", VT_INVALID_DATA);
    const uint32_t duration = stopTime - startTime;
    // The run's block count is rounded up: 3600 s with 600 s blocks gives 6, and 3601 s gives 7.
    const uint32_t blocksInRun = (duration + blockSeconds - 1) / blockSeconds;
    // A synchronised run counts one block more.
    const uint32_t nBlocks = syncChannels ? blocksInRun + 1 : blocksInRun;

    const uint32_t L = levelSeconds.empty() ? 0 : levelSeconds.back();
    std::vector<uint32_t> levelBlocks(levelSeconds.size(), 0);
    // These are the expected batches per level. The last level, or every level when the last
    // period L is zero, gets nBlocks; the others are scaled from L. For example, with sync, a 3600
    // s run and L = 600 give 6.
    for (size_t i = 0; i < levelSeconds.size(); ++i) {
        if (i + 1 == levelSeconds.size())
            levelBlocks[i] = nBlocks;
        else if (L == 0)
            levelBlocks[i] = nBlocks;
        else if (syncChannels)
            levelBlocks[i] = duration / L;
        else
            levelBlocks[i] = (levelSeconds[i] * duration) / (2 * L) + (1800 % L != 0 ? duration % 3600 : 0);
    }
    if (!syncChannels && levelSeconds.size() == 3 && L >= 3599)
        levelBlocks[1] = 0;

    std::array<std::map<double, double>, 4> blocks;
    // Every known frequency of the first four levels starts with divider 1 and an empty batch
    // count.
    for (unsigned i = 0; i < numLevels && i < 4; ++i) {
        for (const auto& fm : maxEstimates[i]) {
            cpDivider[i][fm.first] = 1;
            cpDividerCount[i][fm.first] = 0;
            blocks[i][fm.first] = i < levelBlocks.size() ? levelBlocks[i] : 0;
        }
    }
    // When the block count fits within maxSegmentsPerFrequency, every divider stays at 1.
    if (nBlocks <= maxSegmentsPerFrequency)
        return;
    for (unsigned i = 0; i < numLevels && i < 4; ++i) {
        const double minimum = i == lastLevel ? minEstimatesLastLevel : minEstimatesOtherLevels;
        for (const auto& fm : maxEstimates[i]) {
            double b = blocks[i][fm.first];
            const double m = fm.second;
            // When a block yields fewer estimates than a batch needs, fewer batches complete, so
            // the expected count shrinks by minimum / m. For example, 34560 blocks with m = 1 and
            // minimum 2 give 17280.
            if (minimum > m)
                b /= minimum / m;
            // The divider is the expected batch count over the target, rounded. With the default
            // target, 17280 gives 1 and 51840 gives 3; a result of 0 is raised to 1.
            const unsigned d = static_cast<unsigned>(std::round(b / maxSegmentsPerFrequency));
            cpDivider[i][fm.first] = d == 0 ? 1 : d;
        }
    }
}

void MTProcessing::checkForCompleteProcessing() {
    // A shortfall of less than one block is tolerated. With start 0, stop 200 and block 60,
    // elapsed 180 passes but elapsed 120 throws.
    if (uint64_t(elapsedSeconds) + startTime + blockSeconds < stopTime)
        throw VtException("Time Series could not be read properly.\n\nProcessing aborted.",
                          "fdlib/MTProcessing:661", VT_PROCESSING_INCOMPLETE);
}

// The hand-off. The worker parks only at the end of a block (and at the start of the run)
// and only while a request stands; the poller reads only while the worker is parked or not
// running. A poll that times out withdraws its request; the compare-and-swap on
// workerParked settles the race between that withdrawal and a worker parking at the same
// moment, so neither side can wait on the other for ever.
void MTProcessing::parkIfRequested() {
    // There is nothing to do without a request, and a stopping worker never parks.
    if (!outputRequested || stopRequested)
        return;
    // The worker parks first and then rechecks the request, so a poll that gave up in between is
    // noticed here.
    workerParked = true;
    if (!outputRequested) {
        // The poll withdrew before we parked; take the park back unless it already did.
        bool parked = true;
        workerParked.compare_exchange_strong(parked, false);
        return;
    }
    // The wait ends when releaseWorker or a timed-out poll's swap clears workerParked, or when a
    // stop arrives.
    while (workerParked && !stopRequested)
        std::this_thread::sleep_for(kHandOffSleep);
}

bool MTProcessing::acquireAccumulators() {
    // The request is raised first, then the poll waits for the worker to park. A worker that is
    // not running needs no hand-off.
    outputRequested = true;
    const auto deadline = std::chrono::steady_clock::now() + pollWaitLimit;
    for (;;) {
        if (workerParked || !running)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kHandOffSleep);
    }
    outputRequested = false;
    // The worker may have parked between our last look and the withdrawal: release it.
    bool parked = true;
    workerParked.compare_exchange_strong(parked, false);
    return false;
}

void MTProcessing::releaseWorker() {
    // Clearing workerParked lets the worker's wait loop fall through and carry on with its next
    // block.
    outputRequested = false;
    workerParked = false;
}

const std::map<double, CrossPowerAvgOut>& MTProcessing::getProcOutput() {
    if (acquireAccumulators()) {
        // The outputs are computed on the polling thread between acquire and release, while the
        // worker is parked or not running.
        calculateMTOutputs();
        releaseWorker();
    }
    return avgCrossPowers;
}

const std::map<double, MatrixMT>& MTProcessing::getAvgCrossPowersWithoutRobust() {
    if (acquireAccumulators()) {
        for (const auto& fm : segmentMatrices)
            avgCrossPowersWithoutRobust[fm.first] = averageMatrix(fm.second);
        releaseWorker();
    }
    return avgCrossPowersWithoutRobust;
}

void MTProcessing::calculateMTOutputs() {
    // The work is skipped when no segment has been added since the last computation.
    if (outputsCurrent)
        return;
    // The inflations are read once per call, not once per frequency.
    const std::map<double, double> inflations = overlapInflations();
    size_t singular = 0;
    for (const auto& fm : segmentMatrices) {
        const double f = fm.first;
        const std::vector<CrossPowerOut_t>& segments = crossPowerSegments.at(f);
        CrossPowerAvgOut avg;
        avg.matrix = averageMatrix(fm.second);
        avg.frequency = f;
        // Nothing is rejected here, so the used and total counts are both the number of segments.
        avg.numUsed = avg.numTotal = static_cast<uint32_t>(segments.size());
        for (const CrossPowerOut_t& s : segments)
            avg.numEstimates += s.numEstimates;
        avg.rotationAngle = 0.0;
        avgCrossPowers[f] = avg;
        MTOutParams out;
        // The independent estimates come from the summed window counts reduced by the frequency's
        // overlap inflation; the outputs stay unrotated.
        ComputeMtParamsFromXpower(f, PROC_CHAN_LOCAL, avg.matrix,
                                  independentEstimates(double(avg.numEstimates), overlapInflationAt(inflations, f)),
                                  MT_ROTATION_NONE, 0.0, out);
        mtOutputs[f] = out;
        const MatrixMT& S = avg.matrix;
        // This is the determinant of the H-by-reference 2x2 block. Exactly zero marks a frequency
        // where no impedance can be solved.
        if (S(Hx, Rx) * S(Hy, Ry) - S(Hx, Ry) * S(Hy, Rx) == 0.0)
            ++singular;
    }
    outputsCurrent = true;
    // A parallel run records no field pair to form an impedance from: nothing to say. Otherwise
    // once per run, not at every frequency of every poll.
    if (singular > 0 && !singularReferenceReported && !isParallelProcessType(processType)) {
        singularReferenceReported = true;
        std::cout << "Warning: the reference channels are zero or in step with each other at " << singular
                  << " of " << segmentMatrices.size()
                  << " frequencies: no impedance can be formed there, it is set to zero." << std::endl;
    }
}

std::map<double, double> MTProcessing::overlapInflations() const {
    // Every channel of a run has the same tree layout; the first one set up speaks for all.
    std::map<double, double> out;
    // Before any channel is set up there are no trees, and the map comes back empty.
    if (decimationTrees.empty())
        return out;
    // emplace keeps the first value seen, so a frequency that appears in two trees takes the
    // earlier tree's inflation.
    for (const auto& tree : decimationTrees.begin()->second) {
        if (!tree)
            continue;
        for (const auto& entry : tree->getEstimationParams())
            out.emplace(entry.first, entry.second->overlapInflation);
    }
    return out;
}

bool MTProcessing::runRobustTemplates() {
    // The call is refused during a run, because the worker is still appending to
    // crossPowerSegments.
    if (running)
        return false;
    for (const RobustMetadata& t : robustTemplates) {
        // A stop between templates returns true with the results of the templates finished so far.
        if (stopRequested)
            return true;
        std::map<double, std::vector<bool>> masks;
        for (const auto& fs : crossPowerSegments) {
            // A stop inside a template still stores that template with the masks made before the
            // stop.
            if (stopRequested)
                break;
            masks[fs.first] = MTEditing::getRobustBoolMask(fs.second, t.threshold, t.maxRejectionRatio,
                                                           t.algorithm, fs.first);
        }
        // Each call appends, so results of earlier calls are kept.
        robustResults.emplace_back(t, std::move(masks));
    }
    return true;
}
