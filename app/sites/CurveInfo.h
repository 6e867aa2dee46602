#pragma once

#include <QMetaType>

#include <cstdint>

// The curve descriptor inside a frequency record, 32 bytes.
#pragma pack(push, 1)
struct CurveInfo {
    uint16_t curveType = 0; // 0 XY, 1 YX
    uint8_t mpCount = 0;    // magnitude/phase records: 1
    uint8_t timeCount = 0;
    uint16_t robustCount = 0; // XY only
    uint8_t reserved[26] = {};
};
#pragma pack(pop)
static_assert(sizeof(CurveInfo) == 32, "the curve descriptor is 32 bytes");
Q_DECLARE_METATYPE(CurveInfo)
