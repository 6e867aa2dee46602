#pragma once

#include <cstddef>

// Where a named meta tag lives in the 256-byte header of a universal calibration file.
// Bytes 143 to 253 are reserved and carried unchanged.
struct CalHeaderTag_S {
    const char* name;
    int offset;
    int width; // bytes
    int type;  // variant::Type
};

constexpr size_t CAL_HEADER_SIZE = 256;
constexpr size_t CAL_HEADER_TAG_COUNT = 25;
extern const CalHeaderTag_S calHeaderTags[CAL_HEADER_TAG_COUNT];

// The entry of a tag name; nullptr when the header has no such tag.
const CalHeaderTag_S* findCalHeaderTag(const char* name);
