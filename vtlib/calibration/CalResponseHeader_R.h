#pragma once

#include <cstdint>

#pragma pack(push, 1)
// 12-byte header of one response of a tag; index and point count are rewritten on save.
struct CalResponseHeader_R {
    uint8_t index;
    char label[8];       // carried unchanged
    uint8_t reserved[2]; // carried unchanged
    uint8_t numPoints;
};
#pragma pack(pop)

static_assert(sizeof(CalResponseHeader_R) == 12, "calibration response header is 12 bytes on disk");
