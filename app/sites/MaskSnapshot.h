#pragma once

#include "sites/FreqMaskData.h"

#include <QMap>

// The masks of one group at every frequency it holds, taken on the GUI thread for a worker.
struct MaskSnapshot {
    QMap<double, FreqMaskData> frequencies;

    // The masks at the frequency (isEqual); empty masks when the group has none there.
    FreqMaskData at(double frequency) const;
};
