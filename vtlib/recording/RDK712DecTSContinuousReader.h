#pragma once

#include "vtlib/recording/RDK712DecTSReader.h"

// Reader of a level recorded without gaps (150 Hz, 30 Hz): each block read gives the
// read length in seconds. File 1 holds seconds 1 to S-1 after the recording start,
// file k the seconds (k-1)*S to k*S-1.
class RDK712DecTSContinuousReader : public RDK712DecTSReader {
public:
    // Throws VtException for a time offset of 0: the decimation filters need earlier
    // samples to settle.
    RDK712DecTSContinuousReader(const std::string& prefix, unsigned timeOffset, unsigned readLengthSeconds,
                                bool inverted, const std::string& extension);

    std::vector<double> getNextBlockSamples() override;
    std::vector<double> readSamplesAt(unsigned timestamp) override;
    unsigned getReaderStartTimestamp() override { return m_recStartTime + m_timeOffset; }
    void setReadLength_seconds(unsigned seconds) override { m_readLengthSeconds = seconds; }
    void setFirstTimeStampToRead(unsigned timestamp) override;
    unsigned getReadLength_seconds() override { return m_readLengthSeconds; }

    bool setFileStreamPositionToSampleOffset();

private:
    uint32_t m_readLengthSeconds = 0;
};
