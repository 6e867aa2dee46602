/*
 * Static helpers build a channel's raw file names, read and check the header of its first file,
 * and read a stretch of seconds in one call. A header passes only when its type and length match a
 * raw file and its rate lies between one frame a second and the fastest receiver's base rate. The
 * rate then fixes frames per second and per file, which turn a start second into a file sequence
 * and a frame within that file. RawFrameReader does the frame reading and reports the first and
 * last frame counters, from which skipped frames are counted.
 */
#include "vtlib/recording/RDK712RawTSReader.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/RawFrameReader.h"
#include "vtlib/recording/ScaleFactors.h"
#include "vtlib/recording/VtChannelFingerPrint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

// Width 0 prints no leading zeros, so 255 gives FF; width 8 pads, so 1 gives 00000001.
std::string upperHex(unsigned value, int width = 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", width, value);
    return text;
}

} // namespace

std::string RDK712RawTSReader::getTSFullPath(std::string folder, std::string instrumentId, unsigned channel,
                                             unsigned startTime) {
    fixPathBasedOnOS(folder);
    // Start time and channel are uppercase hexadecimal without padding; channel 10 becomes A.
    return folder + "/" + instrumentId + "_" + upperHex(startTime) + "_" + upperHex(channel) + "_";
}

std::string RDK712RawTSReader::getTSFileName(std::string prefix, unsigned sequence) {
    return prefix + upperHex(sequence, 8) + ".bin";
}

bool RDK712RawTSReader::readFirstHeader(const std::string& prefix, tsHeaderV1_S& header) {
    std::FILE* file = std::fopen(getTSFileName(prefix, 1).c_str(), "rb");
    if (!file)
        return false;
    header = tsHeaderV1_S{};
    const size_t got = std::fread(&header, 1, sizeof(tsHeaderV1_S), file);
    std::fclose(file);
    if (got < sizeof(tsHeaderV1_S))
        header = tsHeaderV1_S{};
    return true;
}

bool RDK712RawTSReader::fillHeader(std::string prefix, tsHeaderV1_S* header) {
    if (readFirstHeader(prefix, *header))
        return true;
    std::cout << "Cannot open file " << getTSFileName(prefix, 1) << ". No values returned." << std::endl;
    return false;
}

double RDK712RawTSReader::getSamplingRate(std::string prefix) {
    tsHeaderV1_S header;
    if (!fillHeader(prefix, &header))
        return 0.0;
    return getSamplingRate(header);
}

double RDK712RawTSReader::getSamplingRate(const tsHeaderV1_S& header) {
    return tsHeaderSampleRate(header);
}

double RDK712RawTSReader::scaleFromHeader(const tsHeaderV1_S& header, VtChannelDataUnits units) {
    const VtChannelFingerPrint fingerprint(header.fingerprint, header.boardName);
    return getScaleFactorFromADCInt32(units, fingerprint.getSensorRange(), fingerprint.getTotalGain());
}

double RDK712RawTSReader::maxSampleRate() {
    // Computed once from the built-in receiver table on the first call and reused; initialisation
    // of a function-local static runs once even with several threads.
    static const double highest = [] {
        uint32_t rate = 0;
        for (const ReceiverInfo_S& row : receiverArray)
            rate = std::max(rate, row.baseSamplingRate);
        return double(rate);
    }();
    return highest;
}

bool RDK712RawTSReader::hasUsableSampleRate(const tsHeaderV1_S& header) {
    const double rate = getSamplingRate(header);
    // The lower bound means at least one whole frame a second; isfinite rejects NaN and infinity
    // from a damaged rate field.
    return std::isfinite(rate) && rate >= RawFrameReader::SAMPLES_PER_FRAME && rate <= maxSampleRate();
}

bool RDK712RawTSReader::isUsableRawHeader(const tsHeaderV1_S& header) {
    return header.fileType == RAW_FILE_TYPE && header.headerLength == RAW_HEADER_LENGTH &&
           hasUsableSampleRate(header);
}

double RDK712RawTSReader::checkedSampleRate(const tsHeaderV1_S& header, const std::string& fileName) {
    // The message carries the type, length and rate read, so the damaged field can be told from
    // the text.
    if (!isUsableRawHeader(header))
        throw VtException("Invalid time series header in file " + fileName + " (type " +
                              std::to_string(header.fileType) + ", length " +
                              std::to_string(header.headerLength) + ", " +
                              std::to_string(getSamplingRate(header)) + " Hz)",
                          VT_LOCATION("sharedtools/RDK712RawTSReader"), VT_INVALID_DATA);
    return getSamplingRate(header);
}

std::vector<double> RDK712RawTSReader::readTSSamples(std::string prefix, unsigned startSecond,
                                                     unsigned seconds, VtChannelDataUnits units,
                                                     bool inverted, int frameOffset,
                                                     unsigned* missingFrames) {
    fixPathBasedOnOS(prefix);
    tsHeaderV1_S header;
    if (!fillHeader(prefix, &header))
        return {};
    if (!isUsableRawHeader(header)) {
        std::cout << "Invalid time series header in file " << getTSFileName(prefix, 1)
                  << ". No values returned." << std::endl;
        return {};
    }
    const double rate = getSamplingRate(header);
    // Inversion is folded into the scale, so each sample is negated as it is scaled.
    const double scale = inverted ? -scaleFromHeader(header, units) : scaleFromHeader(header, units);

    // Rounded to the nearest whole frame count. With 20 samples a frame and 60 s a file, as the
    // class comment states, 2400 Hz gives 120 frames a second and 7200 a file; second 130 is then
    // frame 15600, which is file 3 at frame 1200.
    const int64_t framesPerSecond = std::llround(rate / RawFrameReader::SAMPLES_PER_FRAME);
    const int64_t framesPerFile = framesPerSecond * RawFrameReader::SECONDS_PER_FILE;
    const int64_t frame = int64_t(startSecond) * framesPerSecond + frameOffset;
    if (frame < 0)
        return {}; // nothing lies before the recording start

    RawFrameReader reader(prefix);
    if (!reader.open(uint32_t(frame / framesPerFile + 1))) {
        std::cout << "Cannot open file " << reader.fileName() << ". No values returned." << std::endl;
        return {};
    }
    // Sized by what the files hold, never by rate x seconds alone.
    const uint64_t frameInFile = uint64_t(frame % framesPerFile);
    // Both factors are widened to 64 bits so long stretches at high rates do not overflow before
    // the cap is applied.
    const uint64_t target = reader.samplesAvailable(frameInFile, uint64_t(seconds) * uint64_t(rate));
    std::vector<double> samples(target);
    uint32_t firstCounter = 0, lastCounter = 0;
    uint64_t got = 0;
    // A failed seek leaves got at zero, so the result is empty.
    if (reader.seekToFrame(frameInFile))
        got = reader.fill(samples.data(), target, scale, firstCounter, lastCounter);
    if (got < target) {
        // Shrinks to the samples actually delivered and releases the unused capacity.
        samples.resize(got);
        samples.shrink_to_fit();
    }

    if (missingFrames && got > 0) {
        // The mask lets the difference wrap with the counter, so a rollover between first and last
        // frame still gives the true span: first 10 and last 19 give 10 frames.
        const uint32_t span = ((lastCounter - firstCounter) & RawFrameReader::COUNTER_MASK) + 1;
        // With 8 of those 10 frames read, 2 are reported missing; missingFrames is left untouched
        // when nothing was read.
        const uint64_t framesRead = got / RawFrameReader::SAMPLES_PER_FRAME;
        // Counters that run backwards are damage, not missing frames.
        *missingFrames = span > framesRead ? unsigned(span - framesRead) : 0;
    }
    return samples;
}
