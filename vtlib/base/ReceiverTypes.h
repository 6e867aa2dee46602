#pragma once

#include <cstdint>
#include <string>

// Row of the built-in receiver-type table; 255 is an unidentified receiver.
enum ReceiverTypes : uint32_t {
    RECEIVER_KVR4E = 0, // legacy receiver: table files and legacy time series
    RECEIVER_KVR4M = 1,
    RECEIVER_KVR4N = 2,
    RECEIVER_KVR1M = 3,
    RECEIVER_KVR6E = 4,
    RECEIVER_ZNL6E = 5,
    RECEIVER_ZNL6 = 6,
    RECEIVER_KVR6 = 7,
    RECEIVER_JEX1 = 8, // transmitter-current recorder
    RECEIVER_KVR4M_DATA_SHARE = 9,
    RECEIVER_ZNL4M = 10,
    RECEIVER_ZKJ31A = 11, // test jig of parallel noise tests
    RECEIVER_ZT40 = 12,
    RECEIVER_UNKNOWN = 255,
};

constexpr int RECEIVER_TYPE_COUNT = 13;

struct ReceiverInfo_S {
    ReceiverTypes id;          // equal to the row
    char modelCode[8];         // NUL-padded; matched against the first 5 characters of an instrument text
    char commercialName[24];   // NUL-padded, shown to users
    uint32_t baseSamplingRate; // Hz: 24000 or 96000
    uint8_t numEChannels;
    uint8_t numHChannels;
    uint8_t numCChannels;
};

extern const ReceiverInfo_S receiverArray[RECEIVER_TYPE_COUNT];

// The first row whose model code equals the first 5 characters of text; 255 if none.
ReceiverTypes findReceiverType(const std::string& text);
// From the front-panel id (1 to 14) of a recording's metadata; 255 for any other id.
ReceiverTypes findReceiverType(int panelId);
