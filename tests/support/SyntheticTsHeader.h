#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orvtest {

// The 128-byte header at the start of every raw, decimated and stacked time-series
// file (and of every record of the old-layout statistics file). Fields not named
// here are written as zero.
struct SyntheticTsHeader {
    uint8_t fileType = 1;                 // 0: 1 raw, 2 decimated, 19 stacked
    uint8_t version = 3;                  // 1
    uint16_t headerLength = 128;          // 2
    uint32_t startTime = 0;               // 20: seconds since 1970
    uint8_t channel = 0;                  // 24
    uint16_t secondsPerFile = 60;         // 29
    std::string boardName;                // 31: 16 bytes, NUL-padded
    uint32_t firmware = 0;                // 47
    std::array<uint8_t, 8> fingerprint{}; // 51
    uint16_t rateMantissa = 24000;        // 59
    int8_t rateExponent = 0;              // 61
    uint8_t bytesPerSample = 3;           // 62
    uint16_t decimationLevel = 0;         // 67
    float longitude = 0.f;                // 71
    float latitude = 0.f;                 // 75
    float altitude = 0.f;                 // 79
    float minValue = 0.f;                 // 107
    float maxValue = 0.f;                 // 111
    uint32_t scheme = 0;                  // 119: 16 bits only when version <= 1

    // Mantissa and exponent for a rate in Hz, the mantissa kept within 16 bits
    // (96000 -> 9600 x 10^1).
    void setSampleRate(double hz);
    std::array<uint8_t, 128> encode() const;
};

} // namespace orvtest
