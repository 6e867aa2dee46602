#pragma once

#include "common/MPMaskRange.h"
#include "common/TimeMaskRange.h"

#include <QList>

// The Edit menu's copy buffer of the cross-power editor: the magnitude/phase ranges (radians)
// and the time ranges of one frequency.
struct FreqMaskClipboard {
    FreqMaskClipboard() {
        xy.curve = 0;
        yx.curve = 1;
    }

    void clear() {
        for (MPMaskRange* r : {&xy, &yx}) {
            r->magMin = -1;
            r->magMax = -1;
            r->phaseStart = 181;
            r->phaseEnd = 181;
            r->empty = false;
        }
        xy.curve = 0;
        yx.curve = 1;
        timeRanges.clear();
        hasContent = false;
    }

    MPMaskRange xy;
    MPMaskRange yx;
    QList<TimeMaskRange> timeRanges;
    bool hasContent = false;
};
