#pragma once

#include <cstdint>

// One channel record of a recording's "stats" file (17 bytes on disk, one per channel and
// interval). Levels are raw; divide by the channel's scale factor to show them.
struct StatsChannelRecord {
    static constexpr int Size = 17;

    uint8_t channel = 0; // index of the channel map
    float min = 0.f;
    float max = 0.f;
    float level3 = 0.f;
    uint16_t saturationRaw = 0; // as stored
    uint32_t saturation = 0;    // the count, decoded for the file's header revision
    uint16_t missingFrames = 0;

    // From the 17 little-endian bytes of the current layout; `revision` is header byte 1.
    static StatsChannelRecord fromBytes(const unsigned char* bytes, uint8_t revision);
    // Files of revision 3 and later store large counts in 16 bits shifted right by 4,
    // marked by the top bit.
    static uint32_t decodeSaturation(uint16_t raw, uint8_t revision);
};
