#pragma once

#include "common/MPMaskRange.h"
#include "common/TimeMaskRange.h"
#include "sites/RobustMaskData.h"

#include <QList>

// The masks of one group at one frequency, as the evaluation reads them: a plain value that a
// worker thread may hold while the model is edited.
struct FreqMaskData {
    MPMaskRange mpXY, mpYX; // default: empty
    QList<TimeMaskRange> timeXY, timeYX;
    RobustMaskData robust; // XY curve only
};
