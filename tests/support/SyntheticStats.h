#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvtest {

struct StatsChannelRecord {
    uint8_t index = 0; // channel index (channel folder digit)
    float min = 0.f;
    float max = 0.f;
    float level3 = 0.f;
    uint16_t saturation = 0;
    uint16_t missingFrames = 0;
};

struct StatsStatusRecord {
    uint32_t word0 = 0;
    float longitude = 0.f, latitude = 0.f, altitude = 0.f;
    uint32_t counter1 = 0, counter2 = 0;
    uint8_t byte24 = 0;
    uint8_t satellites = 0;
    int8_t temperature = 0; // degrees C
    uint16_t batteryMv = 0;
    int8_t cpuTemperature = 0; // current layout only
};

struct StatsInterval {
    StatsStatusRecord status;
    std::vector<StatsChannelRecord> channels;
};

// The recording's "stats" file. Current layout: 16-byte header (byte 0 = 22), then per
// interval a 32-byte status record and N 17-byte channel records (N = header byte 14,
// the channel count of the first interval unless channelsPerInterval is set). Old layout:
// one 128-byte record per channel and interval (time-series header layout), the status
// fields repeated in every record of the interval.
struct SyntheticStats {
    bool currentLayout = true;
    uint8_t revision = 3;         // header byte 1
    std::string text = "STATS";   // header bytes 2-9 (old layout: record bytes 12-19)
    uint32_t word = 0;            // header bytes 10-13 (old layout: record bytes 20-23)
    int channelsPerInterval = -1; // header byte 14; -1: from the first interval
    std::vector<StatsInterval> intervals;

    std::vector<uint8_t> encode() const;
    void write(const std::string& path) const;
};

} // namespace orvtest
