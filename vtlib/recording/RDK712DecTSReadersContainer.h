#pragma once

#include "vtlib/recording/RDK712DecTSReader.h"

#include <memory>
#include <string>
#include <vector>

// One reader per decimation level of a channel (1 to 4 levels), segmented or
// continuous as each level's first file says.
class RDK712DecTSReadersContainer {
public:
    RDK712DecTSReadersContainer(std::string prefix, unsigned timeOffset, bool inverted,
                                std::vector<std::string> extensions, unsigned readLengthSeconds);

    std::vector<double> readNextBlockOfSamples(unsigned level);
    std::vector<double> readSamplesAtTimestamp(unsigned timestamp, unsigned level);
    // One block of `seconds` from a continuous level; the level must exist.
    std::vector<double> readFromContinuousFile(unsigned seconds, unsigned level);

    void setReadLengthSeconds(unsigned seconds);
    unsigned getReadLengthSeconds();

    unsigned getDataStartTimestamp(unsigned level);
    unsigned getSamplingRate(unsigned level);
    double getRecordLengthSec(unsigned level);

    unsigned getDecimationPeriod();
    unsigned getRecStartTimestamp();
    float getLatitude();
    float getLongitude();

    const std::vector<std::unique_ptr<RDK712DecTSReader>>& readers() const { return m_readers; }

private:
    RDK712DecTSReader* firstContinuous();

    std::vector<std::unique_ptr<RDK712DecTSReader>> m_readers;
    uint32_t m_readLengthSeconds = 0;
    uint32_t m_timeOffset = 0;
};
