#pragma once

#include "sites/MaskFileLayout.h"

// The first 512 bytes of the mask file.
#pragma pack(push, 1)
struct MaskMasterHeader {
    uint8_t magic = MaskFileLayout::MAGIC;
    uint8_t version = MaskFileLayout::CURRENT_VERSION;
    char siteId[MaskFileLayout::SITE_ID_BYTES] = {};
    int32_t groupCount = 0;
    uint32_t selectedUid[3] = {0, 0, 0}; // per output mode 0, 1, 2
    uint16_t currentOutputMode = 0xFFFF;
    uint8_t reserved[242] = {};
};
#pragma pack(pop)
static_assert(sizeof(MaskMasterHeader) == 512, "the mask master header is 512 bytes");
