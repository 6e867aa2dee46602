#pragma once

#include "vtlib/recording/tsHeaderV1_S.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Reader of one decimation level of one channel: files prefix + 8-digit hexadecimal
// sequence + the level's extension, each a 128-byte header and a body that is either
// segments (32-byte subheader + floats; levels 0, 1, 3) or floats back to back
// (levels 2, 4). Times are seconds since 1970; headers of version 2 or less carry
// times one second early, which the readers correct.
class RDK712DecTSReader {
public:
    // Segment subheader as stored (little-endian, 32 bytes; bytes 8-31 not read).
    struct Subheader {
        uint32_t startTime = 0;
        uint32_t numSamples = 0;
    };
    static constexpr uint32_t SUBHEADER_BYTES = 32;

    RDK712DecTSReader(const std::string& prefix, unsigned timeOffset, bool inverted,
                      const std::string& extension);
    virtual ~RDK712DecTSReader();

    virtual std::vector<double> getNextBlockSamples() = 0;
    virtual std::vector<double> readSamplesAt(unsigned timestamp) = 0;
    virtual unsigned getReaderStartTimestamp() = 0;
    virtual void setReadLength_seconds(unsigned seconds);
    virtual void setFirstTimeStampToRead(unsigned timestamp) = 0;
    virtual unsigned getReadLength_seconds();
    virtual void initHeader();

    bool openFileWithSequence(unsigned sequence, bool throwOnError);
    bool openNext();
    static std::string getTsFileName(std::string prefix, unsigned sequence, const std::string& extension);
    std::string getTsFileName(const std::string& prefix, unsigned sequence);

    uint16_t getDecimationPeriod();
    Subheader readSubheader();
    static unsigned getStreamStartTime(std::string prefix, const std::string& extension);
    static bool isContinuousDecimated(std::string prefix, std::string extension);
    void populateNumOfSecPerSegment();

    // Samples of 4 bytes the level's files hold from file 1 on, at most limit (file sizes
    // only): what a continuous level can deliver at all.
    uint64_t samplesInFiles(uint64_t limit) const;

    const tsHeaderV1_S& header() const { return m_header; }
    unsigned getSamplingRate() const { return m_sampleRate; }
    unsigned getRecStartTime() const { return m_recStartTime; }
    unsigned getDataStartTime() const { return m_dataStartTime; }
    double getSegmentSeconds() const { return m_segmentSeconds; }
    unsigned getDecimationScheme() const { return m_decimationScheme; }
    bool isContinuous() const { return m_continuous; }

protected:
    // Reads a subheader at the current position; false on a short read.
    bool tryReadSubheader(Subheader& sub);
    // The next subheader from the current position on: at the end of the open file, the
    // following files are opened until one holds a segment (a file can hold none when the
    // period is longer than the seconds per file). False when no further file opens.
    // openedNext tells whether another file had to be opened.
    bool readSubheaderAcrossFiles(Subheader& sub, bool* openedNext = nullptr);
    // Bytes from the current position to the end of the open file.
    uint64_t bytesLeftInFile();
    std::string currentFileName();

    uint32_t m_secondsPerFile = 60;
    std::string m_prefix;
    uint32_t m_timeOffset = 0;
    bool m_inverted = false;
    std::string m_extension;
    bool m_notStarted = true;
    uint32_t m_fileSequence = 0;
    std::ifstream m_stream;
    tsHeaderV1_S m_header{};
    uint32_t m_sampleRate = 0;
    uint32_t m_recStartTime = 0;
    uint32_t m_dataStartTime = 0;
    uint8_t m_bytesPerSample = 0;
    uint8_t m_timeAdjustment = 0;
    uint32_t m_decimationPeriod = 0;
    uint32_t m_decimationScheme = 0;
    double m_segmentSeconds = 0.0;
    uint8_t m_headerVersion = 0;
    bool m_continuous = false;
};
