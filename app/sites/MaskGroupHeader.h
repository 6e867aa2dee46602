#pragma once

#include "sites/MaskFileLayout.h"

#include <QMetaType>

// One stored mask group (a workbench or a combination of its masks), 256 bytes.
#pragma pack(push, 1)
struct MaskGroupHeader {
    uint32_t uid = 0;
    uint8_t flag = 1; // 0 in headers the model creates
    uint16_t outputMode = 0xFFFF;
    float rotation = 0.0f; // radians
    char name[MaskFileLayout::NAME_BYTES] = {};
    uint32_t nameLength = 0; // trailing name bytes after the header
    int64_t dataOffset = 0;  // file position of the first frequency record
    uint16_t freqCount = 0;
    uint32_t workbenchId = 0;
    uint32_t robustId = 0;
    uint32_t mpId = 0;
    uint32_t timeId = 0;
    uint8_t status = 0;       // ItemStatus
    int8_t rotationType = 0;  // 0 user defined angle, 1 strike angle
    uint16_t editingType = 1; // MTEditingType
    uint8_t reserved[147] = {};
};
#pragma pack(pop)
static_assert(sizeof(MaskGroupHeader) == 256, "the mask group header is 256 bytes");
Q_DECLARE_METATYPE(MaskGroupHeader)
