#pragma once

#include <cstdint>

// One status record of a recording's "stats" file (32 bytes on disk, one per interval).
struct StatsRecord {
    static constexpr int Size = 32;

    uint32_t word0 = 0;
    float longitude = 0.f; // degrees
    float latitude = 0.f;  // degrees
    float altitude = 0.f;  // metres
    uint32_t counter1 = 0;
    uint32_t counter2 = 0;
    uint8_t byte24 = 0;
    uint8_t satellites = 0; // GPS satellites in use
    uint16_t word26 = 0;
    int8_t temperature = 0;    // instrument, degrees Celsius
    uint16_t batteryMv = 0;    // millivolts
    int8_t cpuTemperature = 0; // degrees Celsius; 0 in files of the old layout

    // From the 32 little-endian bytes of the current layout.
    static StatsRecord fromBytes(const unsigned char* bytes);
};
