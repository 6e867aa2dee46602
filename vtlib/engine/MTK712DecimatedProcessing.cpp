/*
 * Runs MT processing on K712 recordings stored as several decimated levels. The constructor takes
 * a decimation scheme's level list, accepts one to four levels and fills the cross-power divider
 * from the maximum estimate counts of throwaway trees. setupChannel checks each channel's header
 * and builds one tree per level; readers are created lazily on the first read.
 * acquireSamplesUntilSynced aligns every channel's readers to a common start and may process the
 * gap from the last level; acquireSamplesAndEstimates then reads one block per channel and passes
 * it to processChannelDataBuffer, which fills each channel's estimate map. Tree class and depth
 * follow from a level's extension and the other levels the scheme holds.
 */
#include "vtlib/engine/MTK712DecimatedProcessing.h"

#include "vtlib/base/TimeSeriesConstants.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/DecimationTree_K712_Raw.h"
#include "vtlib/engine/DecimationTree_K712_TD150.h"
#include "vtlib/engine/DecimationTree_K712_TD2400.h"
#include "vtlib/engine/DecimationTree_K712_TD2400_Cont.h"
#include "vtlib/engine/DecimationTree_K712_TD24k.h"
#include "vtlib/engine/DecimationTree_K712_TD30.h"
#include "vtlib/engine/DecimationTree_K712_TD96k.h"
#include "vtlib/recording/RDK712DecTSReader.h"
#include "vtlib/recording/tsHeaderV1_S.h"

#include <algorithm>
#include <fstream>

namespace {
// The engine keeps trees and dividers for at most this many levels per run.
constexpr size_t kMaxLevels = 4;

bool isOneOf(const std::string& ext, std::initializer_list<std::string> names) {
    for (const std::string& n : names) {
        if (ext == n)
            return true;
    }
    return false;
}
} // namespace

MTK712DecimatedProcessing::MTK712DecimatedProcessing(unsigned startTime, unsigned stopTime,
                                                     MTProcessingParams params, SystemResponse* response,
                                                     decimationScheme scheme)
    : MTProcessing(startTime, stopTime, std::move(params), response, true),
      levels(getDecimationLevelsInfo(scheme)) {
    // Set before the checks below, which throw for an empty list or more than kMaxLevels levels.
    numLevels = static_cast<uint32_t>(levels.size());
    if (levels.empty())
        throw VtException("Expected decimated time series files in K712 MT Processing.",
                          "fdlib/MTK712DecimatedProcessing:30", VT_INVALID_DATA);
    if (levels.size() > kMaxLevels)
        throw VtException("Recordings with more than four decimation levels cannot be processed.",
                          VT_LOCATION("fdlib/MTK712DecimatedProcessing"), VT_INVALID_DATA);
    lastLevel = numLevels - 1;
    // A block is the last level's segment, but never longer than the run; for example, a 300 s run
    // with a 3600 s segment gives 300.
    blockSeconds = std::min(stopTime - startTime, levels.back().segmentLength);
    std::vector<unsigned> seconds;
    for (const DecimationLevel& l : levels)
        seconds.push_back(l.segmentLength);
    // The divider needs, per level, the most estimates a segment can give and that segment's
    // length in seconds.
    populateCPDivider(getTotalEstimatesByDecLvl(), seconds);
}

MTK712DecimatedProcessing::~MTK712DecimatedProcessing() = default;

std::unique_ptr<DecimationTree_Base> MTK712DecimatedProcessing::instantiateDecimationTree(
    const std::vector<DecimationLevel>& levels, unsigned levelIndex, unsigned samplingRate,
    double minFrequency, char channelType, float dipoleLength, CalibrationLUT& lut, unsigned maxInputLength,
    bool fieldUnits, float combFilter) {
    // Which lower levels the scheme contains decides how deep the higher-rate trees decimate.
    bool has24k = false, has2400 = false, has30 = false;
    for (const DecimationLevel& l : levels) {
        has24k = has24k || isOneOf(l.fileExtension, {TS_EXTENSION_24k, TS_EXTENSION_TD1});
        has2400 = has2400 || isOneOf(l.fileExtension, {TS_EXTENSION_2400, TS_EXTENSION_TD10});
        has30 = has30 || l.fileExtension == TS_EXTENSION_30;
    }
    const DecimationLevel& level = levels.at(levelIndex);
    const std::string& ext = level.fileExtension;
    const double rate = samplingRate;

    if (ext == TS_EXTENSION_96k) {
        // Example: with a 24k level present the 96k tree has depth 3; with 2400 only, depth 2;
        // with 30 only, depth 0; with none of these, depth 1.
        const TreeDepth depth = has24k    ? TREE_DEPTH_3
                                : has2400 ? TREE_DEPTH_2
                                : has30   ? TREE_DEPTH_0
                                          : TREE_DEPTH_1;
        // The 96 kHz segment length is in tenths of a second.
        return std::make_unique<DecimationTree_K712_TD96k>(rate, minFrequency, channelType, dipoleLength, lut,
                                                           maxInputLength / 10, fieldUnits, combFilter,
                                                           depth);
    }
    if (isOneOf(ext, {TS_EXTENSION_24k, TS_EXTENSION_TD1, TS_EXTENSION_FULLRATE})) {
        // A continuous full-rate level keeps filter state across blocks in the raw tree; a
        // segmented one uses the 24k tree.
        if (level.continuous)
            return std::make_unique<DecimationTree_K712_Raw>(rate, minFrequency, channelType, dipoleLength,
                                                             lut, maxInputLength, fieldUnits, combFilter);
        const TreeDepth depth = has2400 ? TREE_DEPTH_2 : has30 ? TREE_DEPTH_0 : TREE_DEPTH_1;
        return std::make_unique<DecimationTree_K712_TD24k>(rate, minFrequency, channelType, dipoleLength, lut,
                                                           maxInputLength, fieldUnits, combFilter, depth);
    }
    if (isOneOf(ext, {TS_EXTENSION_2400, TS_EXTENSION_TD10})) {
        if (level.continuous)
            return std::make_unique<DecimationTree_K712_TD2400_Cont>(
                rate, minFrequency, channelType, dipoleLength, lut, maxInputLength, fieldUnits, combFilter);
        const TreeDepth depth = has30 ? TREE_DEPTH_0 : TREE_DEPTH_1;
        return std::make_unique<DecimationTree_K712_TD2400>(rate, minFrequency, channelType, dipoleLength,
                                                            lut, maxInputLength, fieldUnits, combFilter,
                                                            depth);
    }
    // Neither of the two low-rate trees takes combFilter.
    if (isOneOf(ext, {TS_EXTENSION_150, TS_EXTENSION_TD160}))
        return std::make_unique<DecimationTree_K712_TD150>(rate, minFrequency, channelType, dipoleLength, lut,
                                                           maxInputLength, fieldUnits);
    // Every remaining extension gets the 30 tree.
    return std::make_unique<DecimationTree_K712_TD30>(rate, minFrequency, channelType, dipoleLength, lut,
                                                      maxInputLength, fieldUnits);
}

std::vector<std::map<double, double>> MTK712DecimatedProcessing::getTotalEstimatesByDecLvl() {
    std::vector<std::map<double, double>> result;
    CalibrationLUT none;
    for (unsigned i = 0; i < levels.size(); ++i) {
        // A throwaway tree (electric, 50 m dipole, empty calibration, input length 1) is built
        // only to count estimates; channel data plays no part.
        const std::unique_ptr<DecimationTree_Base> tree = instantiateDecimationTree(
            levels, i, levels[i].samplingRate, 0.0, 'E', 50.0f, none, 1, true, combFilter);
        std::map<double, double> counts;
        // Counts per frequency for one segment of segmentLength seconds.
        tree->populateMaxEstimatesTree(levels[i].segmentLength, counts);
        result.push_back(std::move(counts));
    }
    return result;
}

// Static, so inflations are known without a run; emplace keeps the first entry per frequency, so
// an earlier level wins a frequency that two levels share.
std::map<double, double> MTK712DecimatedProcessing::schemeOverlapInflations(decimationScheme scheme,
                                                                            float combFilter) {
    const std::vector<DecimationLevel> levels = getDecimationLevelsInfo(scheme);
    std::map<double, double> out;
    CalibrationLUT none;
    // Levels beyond kMaxLevels are ignored here, where the constructor throws.
    for (unsigned i = 0; i < levels.size() && i < kMaxLevels; ++i) {
        const std::unique_ptr<DecimationTree_Base> tree = instantiateDecimationTree(
            levels, i, levels[i].samplingRate, 0.0, 'E', 50.0f, none, 1, true, combFilter);
        for (const auto& entry : tree->getEstimationParams())
            out.emplace(entry.first, entry.second->overlapInflation);
    }
    return out;
}

void MTK712DecimatedProcessing::setupChannel(ProcessingComponents component, ChanParams& params) {
    // The normalised path is written back into params, so the caller sees it too.
    fixPathBasedOnOS(params.tsPath);
    // The header is taken from file 1 of the last level's files.
    const std::string file = RDK712DecTSReader::getTsFileName(params.tsPath, 1, levels.back().fileExtension);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw VtException("Cannot open channel data file: " + file, "fdlib/MTK712DecimatedProcessing:55",
                          VT_INVALID_DATA);
    tsHeaderV1_S header{};
    in.read(reinterpret_cast<char*>(&header), sizeof(header));
    // A short read counts as a missing header, the same as a wrong file type.
    const bool complete = in.gcount() == static_cast<std::streamsize>(sizeof(header));
    in.close();
    // Only fileType 2 is accepted as a decimated file.
    if (!complete || header.fileType != 2)
        throw VtException("Expected decimated time series files in K712 MT Processing.",
                          "fdlib/MTK712DecimatedProcessing:64", VT_INVALID_DATA);

    // Kept for initializeTsReaders, which builds the readers later from these paths.
    channelPaths[component] = params.tsPath;
    CalibrationLUT lut = channelResponse(component);
    const char type = params.channelType == CHANNEL_TYPE_ELECTRIC ? 'E' : 'H';
    for (unsigned i = 0; i < levels.size(); ++i) {
        const DecimationLevel& l = levels[i];
        // Each tree accepts up to samplingRate × segmentLength samples, one full segment of its
        // level.
        decimationTrees[component][i] = instantiateDecimationTree(
            levels, i, l.samplingRate, 0.0, type, static_cast<float>(params.dipoleLength), lut,
            l.samplingRate * l.segmentLength, true, combFilter);
    }
    // A fresh map per channel: estimates of an earlier setup are not carried over.
    channelEstimates[component] = std::make_shared<EstimateMap>();
    channelLevelCorrections[component] = params.levelTimeCorrections;
    setupExtraChannelData(component, params.recStartTime, params.azimuth, params.invert);
}

void MTK712DecimatedProcessing::initializeTsReaders() {
    std::vector<std::string> extensions;
    for (const DecimationLevel& l : levels)
        extensions.push_back(l.fileExtension);
    // Each channel's reader container receives every level's extension, its start offset and
    // inversion, and the block length.
    for (ProcessingComponents c : channels)
        readers[c] = std::make_unique<RDK712DecTSReadersContainer>(
            channelPaths[c], channelStartOffsets[c], channelInverted[c], extensions, blockSeconds);
    readersInitialised = true;
}

bool MTK712DecimatedProcessing::acquireSamplesAndEstimates(unsigned level, bool* endOfData) {
    if (!readersInitialised)
        initializeTsReaders();
    for (ProcessingComponents c : channels) {
        // The first channel that returns no samples ends the run; channels after it are not read
        // for this block.
        blockSamples[c] = readers[c]->readNextBlockOfSamples(level);
        // false means the block is processed, not just a tree reset.
        noReset[c] = false;
        if (blockSamples[c].empty()) {
            *endOfData = true;
            checkForCompleteProcessing();
            return false;
        }
    }
    processChannelDataBuffer(blockSamples, level, noReset);
    *endOfData = false;
    return true;
}

void MTK712DecimatedProcessing::processChannelDataBuffer(
    std::map<ProcessingComponents, std::vector<double>>& samples, unsigned& level,
    std::map<ProcessingComponents, bool>& resetOnly) {
    for (ProcessingComponents c : channels) {
        DecimationTree_Base& tree = *decimationTrees[c][level];
        // A reset-only channel keeps its previous estimates untouched.
        if (resetOnly[c]) {
            tree.reset();
            continue;
        }
        // Emptied in place: the vectors keep their storage from block to block.
        for (auto& fe : *channelEstimates[c])
            fe.second.clear();
        // A segmented level's block is a segment of its own; a continuous level's tree keeps
        // its filter state across blocks.
        if (!levels[level].continuous)
            tree.reset();
        tree.process_buffer(samples[c], *channelEstimates[c]);
    }
}

// A channel without corrections, or a level beyond its list, gets 0.
int MTK712DecimatedProcessing::correction(ProcessingComponents c, unsigned level) const {
    const auto it = channelLevelCorrections.find(c);
    if (it == channelLevelCorrections.end() || level >= it->second.size())
        return 0;
    return it->second[level];
}

bool MTK712DecimatedProcessing::acquireSamplesUntilSynced(unsigned* syncedSeconds) {
    if (!readersInitialised)
        initializeTsReaders();

    // One level: the common start is the latest corrected channel start. Nothing is processed, so
    // the result is false.
    if (levels.size() == 1) {
        int64_t T = 0;
        bool first = true;
        for (ProcessingComponents c : channels) {
            // Timestamps are moved onto a common clock by subtracting the channel's correction;
            // the reader is set back by adding it. Example: correction 2 and reader start 1002
            // give 1000; for T = 1005 the reader is set to 1007.
            const int64_t t = int64_t(readers[c]->readers()[0]->getReaderStartTimestamp()) - correction(c, 0);
            if (first || t > T)
                T = t;
            first = false;
        }
        // A common start before the run's start would wrap below zero; the run then starts
        // at its own start, as with several levels.
        if (T < int64_t(startTime))
            T = startTime;
        for (ProcessingComponents c : channels)
            readers[c]->readers()[0]->setFirstTimeStampToRead(static_cast<unsigned>(T + correction(c, 0)));
        *syncedSeconds = static_cast<unsigned>(T - startTime);
        return false;
    }

    // Per segmented level: the latest corrected start over all channels and the file that gives
    // it; 0 marks a level without a start, and continuous levels stay 0.
    std::vector<int64_t> levelStart(levels.size(), 0);
    std::vector<std::string> levelStartFile(levels.size());
    for (unsigned i = 0; i < levels.size(); ++i) {
        if (levels[i].continuous)
            continue;
        for (ProcessingComponents c : channels) {
            const int64_t t = int64_t(readers[c]->readers()[i]->getReaderStartTimestamp()) - correction(c, i);
            // The 0 marker makes the first channel always set the level's start.
            if (levelStart[i] == 0 || t > levelStart[i]) {
                levelStart[i] = t;
                levelStartFile[i] = RDK712DecTSReader::getTsFileName(channelPaths[c], 1, levels[i].fileExtension);
            }
        }
        for (ProcessingComponents c : channels)
            readers[c]->readers()[i]->setFirstTimeStampToRead(
                static_cast<unsigned>(levelStart[i] + correction(c, i)));
    }
    int64_t T = 0;
    std::string startFile;
    // T is the earliest of the segmented levels' common starts.
    for (unsigned i = 0; i < levels.size(); ++i) {
        if (levelStart[i] != 0 && (T == 0 || levelStart[i] < T)) {
            T = levelStart[i];
            startFile = levelStartFile[i];
        }
    }
    // With no segmented start, or one at or before the run's start, there is no gap to process.
    if (T == 0 || T <= int64_t(startTime))
        return false;

    // The gap is read from the continuous level, which cannot hold more than its files do: a
    // segment time beyond them is damage, not a gap to fill.
    const uint64_t gap = uint64_t(T - startTime);
    for (ProcessingComponents c : channels) {
        const RDK712DecTSReader& continuous = *readers[c]->readers()[lastLevel];
        // A rate of at least 1 keeps a zero rate from making every check pass.
        const uint64_t rate = std::max(1u, continuous.getSamplingRate());
        const uint64_t needed = (uint64_t(T) - continuous.getRecStartTime()) * rate;
        // Two seconds of samples are tolerated. Example: rate 150 and T 100 s after recording
        // start need 15000 samples; files holding fewer than 14700 throw.
        if (uint64_t(T) < continuous.getRecStartTime() || continuous.samplesInFiles(needed) + 2 * rate < needed)
            throw VtException("The recording is damaged: a segment time in " + startFile + " lies " +
                                  std::to_string(gap) + " s after the start, beyond the recorded data",
                              VT_LOCATION("fdlib/MTK712DecimatedProcessing"), VT_INVALID_DATA);
    }

    // Long gaps in bounded blocks: the continuous tree keeps its state from block to block,
    // and the estimates of every block are gathered for the gap.
    constexpr unsigned kSyncBlockSeconds = 600;
    *syncedSeconds = static_cast<unsigned>(gap);
    std::map<ProcessingComponents, EstimateMap> gathered;
    unsigned left = *syncedSeconds;
    // processChannelDataBuffer empties the estimate maps on every call, so with several chunks
    // each chunk's estimates are appended here.
    const bool several = left > kSyncBlockSeconds;
    while (left > 0) {
        // Example: a 1500 s gap is read as chunks of 600, 600 and 300 s.
        const unsigned seconds = std::min(left, kSyncBlockSeconds);
        for (ProcessingComponents c : channels) {
            blockSamples[c] = readers[c]->readFromContinuousFile(seconds, lastLevel);
            noReset[c] = false;
            // Running out of data mid-gap returns false, and the estimates gathered so far are
            // dropped.
            if (blockSamples[c].empty())
                return false;
        }
        // A copy, because processChannelDataBuffer takes the level by reference.
        unsigned level = lastLevel;
        processChannelDataBuffer(blockSamples, level, noReset);
        if (several) {
            for (ProcessingComponents c : channels) {
                for (const auto& fe : *channelEstimates[c]) {
                    auto& into = gathered[c][fe.first];
                    into.insert(into.end(), fe.second.begin(), fe.second.end());
                }
            }
        }
        left -= seconds;
    }
    // A gap of one chunk already left its estimates in the channel maps.
    if (several) {
        for (ProcessingComponents c : channels)
            *channelEstimates[c] = std::move(gathered[c]);
    }
    // true tells the caller that estimates for the gap are ready.
    return true;
}
