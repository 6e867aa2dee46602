/*
 * Processes raw, undecimated recordings as one level read in 10-second blocks. setupChannel runs
 * once per channel: it reads the first file's header, fixes the shared sampling rate, and builds
 * the channel's DecimationTree_K712_Raw. For the first channel it also builds the CP divider.
 * acquireSamplesAndEstimates opens the streamers on its first call, then reads one block per
 * channel and feeds each channel's tree.
 */
#include "vtlib/engine/KVRZNL6Processing.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/engine/DecimationTree_K712_Raw.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/tsHeaderV1_S.h"

#include <fstream>

KVRZNL6Processing::KVRZNL6Processing(unsigned startTime, unsigned stopTime, MTProcessingParams params,
                                     SystemResponse* response)
    : MTProcessing(startTime, stopTime, std::move(params), response, false) {
    numLevels = 1;
    lastLevel = 0;
    blockSeconds = 10;
}

KVRZNL6Processing::~KVRZNL6Processing() = default;

std::map<double, double> KVRZNL6Processing::rawOverlapInflations(double samplingRate, float combFilter) {
    std::map<double, double> out;
    // Zero, negative or NaN rates give an empty map.
    if (!(samplingRate > 0.0))
        return out;
    const CalibrationLUT none;
    // Built only so its estimator parameters can be read; no samples pass through it, and
    // minFrequency 0 is raised to 1e-6.
    const DecimationTree_K712_Raw tree(samplingRate, 0.0, 'E', 50.0f, none, 1, true, combFilter);
    for (const auto& entry : tree.getEstimationParams())
        out.emplace(entry.first, entry.second->overlapInflation);
    return out;
}

std::map<double, double> KVRZNL6Processing::rawOverlapInflations(std::string tsPath, float combFilter) {
    fixPathBasedOnOS(tsPath);
    std::string file;
    const tsHeaderV1_S header = firstHeader(tsPath, &file);
    return rawOverlapInflations(RDK712RawTSReader::checkedSampleRate(header, file), combFilter);
}

tsHeaderV1_S KVRZNL6Processing::firstHeader(const std::string& tsPath, std::string* fileName) {
    // The header always comes from the file numbered 1; fileName must not be null.
    const std::string file = RDK712RawTSReader::getTSFileName(tsPath, 1);
    *fileName = file;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw VtException("Cannot open Channel data file " + file, "fdlib/KVRZNL6Processing:22",
                          VT_INVALID_DATA);
    tsHeaderV1_S header{};
    // Reads raw bytes straight into the struct, so its layout must match the file's. A short read
    // throws instead of leaving fields zeroed.
    in.read(reinterpret_cast<char*>(&header), sizeof(header));
    if (in.gcount() != static_cast<std::streamsize>(sizeof(header)))
        throw VtException("Channel data file is shorter than its header: " + file,
                          VT_LOCATION("fdlib/KVRZNL6Processing"), VT_INVALID_DATA);
    return header;
}

void KVRZNL6Processing::setupChannel(ProcessingComponents component, ChanParams& params) {
    fixPathBasedOnOS(params.tsPath);
    std::string file;
    const tsHeaderV1_S header = firstHeader(params.tsPath, &file);

    // A damaged header must not size the decimation tree nor its blocks.
    const double rate = RDK712RawTSReader::checkedSampleRate(header, file);
    // The first channel sets the rate and every later channel must equal it, since one rate sizes
    // every tree, every block and the shared divider.
    if (isEqual(samplingRate, 0.0, 0.0))
        samplingRate = rate;
    else if (!isEqual(samplingRate, rate, 0.0))
        throw VtException("Channel have different sampling rate", "fdlib/KVRZNL6Processing:31",
                          VT_INVALID_DATA);
    if (header.decimationLevel != 0)
        throw VtException("Decimated recording passed to be initialized as raw recording",
                          "fdlib/KVRZNL6Processing:36", VT_INVALID_DATA);

    channelPaths[component] = params.tsPath;
    const CalibrationLUT lut = channelResponse(component);
    const char type = params.channelType == CHANNEL_TYPE_ELECTRIC ? 'E' : 'H';
    // For example, 10 s at 24000 Hz gives 240000 samples. This matches the blockSeconds the
    // streamers are given, so a full block stays within the root's input limit.
    const unsigned maxBlockLength = static_cast<unsigned>(blockSeconds * samplingRate);
    decimationTrees[component][0] = std::make_unique<DecimationTree_K712_Raw>(
        samplingRate, 0.0, type, static_cast<float>(params.dipoleLength), lut, maxBlockLength, true,
        combFilter);
    channelEstimates[component] = std::make_shared<EstimateMap>();
    setupExtraChannelData(component, params.recStartTime, params.azimuth, params.invert);
    // Done once, for the first channel set up, since by then the rate is known and is shared by
    // all channels.
    if (!cpDividerInitialised)
        initializeCpDivider();
}

void KVRZNL6Processing::initializeCpDivider() {
    const CalibrationLUT none;
    // Uses the same rate, minimum, block length and comb as the channel trees. Only its maximum
    // estimate counts per frequency for one blockSeconds block are used.
    const DecimationTree_K712_Raw tree(samplingRate, 0.0, 'E', 50.0f, none,
                                       static_cast<unsigned>(blockSeconds * samplingRate), true, combFilter);
    std::map<double, double> maxEstimates;
    tree.populateMaxEstimatesTree(blockSeconds, maxEstimates);
    // One map, for the single level 0.
    populateCPDivider({maxEstimates}, {0});
    cpDividerInitialised = true;
}

void KVRZNL6Processing::initializeTsReaders() {
    // Needs every channel's path from setupChannel.
    for (ProcessingComponents c : channels)
        streamers[c] = std::make_unique<RDK712RawTSSteamer>(channelPaths[c], channelStartOffsets[c],
                                                            blockSeconds, channelInverted[c], INPUT_VOLTS);
    readersInitialised = true;
}

bool KVRZNL6Processing::acquireSamplesAndEstimates(unsigned level, bool* endOfData) {
    if (!readersInitialised)
        initializeTsReaders();
    bool adjusted = false;
    size_t n = 0;
    // All channels are read before any tree runs. An empty read, or a length differing from the
    // first channel's, ends the data for all channels, even though the earlier channels have
    // already consumed their block.
    for (size_t i = 0; i < channels.size(); ++i) {
        const ProcessingComponents c = channels[i];
        unsigned adjustment = 0;
        streamers[c]->readTSSamples(blockSamples[c], &adjustment);
        if (i == 0)
            n = blockSamples[c].size();
        if (blockSamples[c].empty() || blockSamples[c].size() != n) {
            *endOfData = true;
            checkForCompleteProcessing();
            return false;
        }
        adjusted = adjusted || streamers[c]->wasAdjusted();
    }
    // Every map is cleared first, so after an adjusted block they stay empty while the call still
    // returns true.
    for (ProcessingComponents c : channels) {
        // Emptied in place: the vectors keep their storage from block to block.
        for (auto& fe : *channelEstimates[c])
            fe.second.clear();
        // Only slot 0 is filled by setupChannel.
        DecimationTree_Base& tree = *decimationTrees[c][level];
        // Samples around a frame realignment are not contiguous: drop the block and start afresh.
        if (adjusted)
            tree.reset();
        else
            tree.process_buffer(blockSamples[c], *channelEstimates[c]);
    }
    *endOfData = false;
    return true;
}
