#pragma once

#include "sites/MaskFileLayout.h"

// A curve record of the mask file, 128 bytes: a shared head and a body by kind.
#pragma pack(push, 1)
struct MaskRecord {
    enum Kind : uint16_t { MagPhase = 0, Time = 1, Robust = 2 };

    uint16_t kind = MagPhase;
    uint8_t version = 1; // a robust record with filter settings: 2
    char name[MaskFileLayout::NAME_BYTES] = {};
    uint32_t id = 0;
    uint8_t body[57] = {};
};
#pragma pack(pop)
static_assert(sizeof(MaskRecord) == 128, "a mask curve record is 128 bytes");
