#pragma once

#include "vtlib/recording/VtChannelDataUnits.h"
#include "vtlib/recording/tsHeaderV1_S.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads any stretch of seconds of a channel's raw files in one call. A channel's files
// share a prefix (folder/instid_STARTHEX_CHANHEX_) followed by an 8-digit hexadecimal
// sequence from 1 and ".bin"; each holds 60 s of 64-byte frames of 20 samples after
// the 128-byte header.
class RDK712RawTSReader {
public:
    static constexpr double oneOverTwoPowThirtyOne = 1.0 / 2147483648.0;
    static constexpr uint8_t RAW_FILE_TYPE = 1;
    static constexpr uint16_t RAW_HEADER_LENGTH = 128;

    // The highest base rate of the built-in receiver table: a raw header claiming more is
    // damaged, and must not size a buffer.
    static double maxSampleRate();

    static std::string getTSFullPath(std::string folder, std::string instrumentId, unsigned channel,
                                     unsigned startTime);
    static std::string getTSFileName(std::string prefix, unsigned sequence);

    // First 128 bytes of file 1; false (with a message) when it cannot be opened.
    static bool fillHeader(std::string prefix, tsHeaderV1_S* header);
    // As fillHeader, without the message. A file shorter than a header gives an all-zero
    // header, which hasUsableSampleRate refuses.
    static bool readFirstHeader(const std::string& prefix, tsHeaderV1_S& header);
    static double getSamplingRate(std::string prefix);
    static double getSamplingRate(const tsHeaderV1_S& header);

    // Up to seconds * rate samples from second startSecond of the recording (plus
    // frameOffset frames), scaled to units and negated when inverted. missingFrames,
    // when given, receives how many frames the counters skipped over the stretch.
    static std::vector<double> readTSSamples(std::string prefix, unsigned startSecond, unsigned seconds,
                                             VtChannelDataUnits units, bool inverted, int frameOffset = 0,
                                             unsigned* missingFrames = nullptr);

    // Scale of samples in units from a file header's fingerprint.
    static double scaleFromHeader(const tsHeaderV1_S& header, VtChannelDataUnits units);
    // Whether the header's sample rate can be read with (at least one frame a second,
    // at most the fastest receiver's base rate).
    static bool hasUsableSampleRate(const tsHeaderV1_S& header);
    // A usable rate in a header of a raw file (type and length as written by a receiver).
    static bool isUsableRawHeader(const tsHeaderV1_S& header);
    // The header's rate; VtException (invalid data, naming the file) when the header is not
    // a usable raw header. The one check shared by the readers and the raw driver.
    static double checkedSampleRate(const tsHeaderV1_S& header, const std::string& fileName);
};
