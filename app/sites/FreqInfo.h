#pragma once

#include "sites/CurveInfo.h"

#include <QMetaType>

// The record that opens a frequency block of the mask file, 128 bytes.
#pragma pack(push, 1)
struct FreqInfo {
    uint32_t uid = 0; // of the group it belongs to
    uint8_t flag = 1;
    double frequency = 0.0; // Hz
    uint8_t curveCount = 0;
    CurveInfo curves[2];    // XY, YX
    uint8_t reserved[50] = {};
};
#pragma pack(pop)
static_assert(sizeof(FreqInfo) == 128, "the frequency record is 128 bytes");
Q_DECLARE_METATYPE(FreqInfo)
