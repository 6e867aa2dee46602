#pragma once

#include "vtlib/base/VtUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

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

// Writes text into a fixed-width field, cut to the width and NUL-padded.
void setFixedFieldText(void* field, size_t width, const std::string& text);

// The same for the field of a header tag (which must exist).
std::string calHeaderText(const uint8_t* header, const char* tag);
void setCalHeaderText(uint8_t* header, const char* tag, const std::string& text);
