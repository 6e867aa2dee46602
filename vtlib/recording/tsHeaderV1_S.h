#pragma once

#include <cstdint>

// The 128-byte header at the start of every raw, decimated and stacked time-series
// file, stored little-endian. The layout is read straight into this packed record,
// so it is only valid on little-endian hosts (every platform we build for).
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "tsHeaderV1_S is read byte for byte and needs a little-endian host"
#endif

#pragma pack(push, 1)
struct tsHeaderV1_S {
    uint8_t fileType;            // 0: 1 raw, 2 decimated, 19 stacked
    uint8_t headerVersion;       // 1
    uint16_t headerLength;       // 2: always 128
    uint8_t reserved4[16];       // 4
    uint32_t startTime;          // 20: recording start, seconds since 1970
    uint8_t channelNumber;       // 24: digit of the channel folder
    uint8_t reserved25[4];       // 25
    uint16_t secondsPerFile;     // 29: decimated files
    char boardName[16];          // 31: NUL-padded channel-board model
    uint32_t firmware;           // 47: channel-board firmware
    uint8_t fingerprint[8];      // 51: channel settings
    uint16_t sampleRateMantissa; // 59
    int8_t sampleRateExponent;   // 61: rate = mantissa * 10^exponent Hz
    uint8_t bytesPerSample;      // 62
    uint8_t reserved63[4];       // 63
    uint16_t decimationLevel;    // 67: 0..4 in decimated files
    uint8_t reserved69[2];       // 69
    float longitude;             // 71: degrees
    float latitude;              // 75: degrees
    float altitude;              // 79: metres
    uint8_t reserved83[24];      // 83
    float minValue;              // 107: statistics records only
    float maxValue;              // 111: statistics records only
    uint8_t reserved115[4];      // 115
    uint32_t decimationScheme;   // 119
    uint8_t reserved123[5];      // 123
};
#pragma pack(pop)

static_assert(sizeof(tsHeaderV1_S) == 128, "time-series header must be 128 bytes");

// Sample rate in Hz from the header's mantissa and power of ten.
double tsHeaderSampleRate(const tsHeaderV1_S& header);

// True when the header is one we can read: file type 1, 2 or 19, length 128, a
// sample-rate mantissa of at least 30 and more than 2 bytes per sample.
bool validateTsHeader(const tsHeaderV1_S& header);
