#pragma once

#include <cstdint>
#include <string>

#pragma pack(push, 1)
// The 72-byte record that opens the block of one axis (sensor) or channel (receiver) of a
// universal calibration file.
struct CalAxisOrChannel {
    char text0[10];       // carried unchanged
    char boardModel[10];  // receiver channel board ("KBX06-B"), up to its NUL
    char text20[10];      // carried unchanged
    char tag[8];          // key of the block, up to its NUL
    uint8_t index;        // position within the file; not read
    uint8_t reserved[32]; // carried unchanged
    uint8_t numResponses;

    std::string getTag() const;
    std::string getBoardModel() const;
};
#pragma pack(pop)

static_assert(sizeof(CalAxisOrChannel) == 72, "calibration tag record is 72 bytes on disk");
