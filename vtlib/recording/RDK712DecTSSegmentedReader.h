#pragma once

#include "vtlib/recording/RDK712DecTSReader.h"

// Reader of a level recorded in segments: one segment (a few seconds) per decimation
// period. Each block read gives one segment.
class RDK712DecTSSegmentedReader : public RDK712DecTSReader {
public:
    RDK712DecTSSegmentedReader(std::string prefix, unsigned timeOffset, bool inverted, std::string extension);

    std::vector<double> getNextBlockSamples() override;
    std::vector<double> readSamplesAt(unsigned timestamp) override;
    unsigned getReaderStartTimestamp() override { return m_firstTimestampToRead; }
    void setFirstTimeStampToRead(unsigned timestamp) override;
    void initHeader() override;

    bool seekToNextClosestRecordFromTimeOffset();
    bool jumpAtTimestamp(unsigned timestamp);
    void calculateFileSequence(unsigned seconds);

    unsigned getSamplesPerSegment() const { return m_samplesPerSegment; }

private:
    uint32_t m_samplesPerSegment = 0;
    uint32_t m_firstTimestampToRead = 0;
};
