#pragma once

#include <QMetaType>

// Gain step of a receiver channel as a configuration stores it: the index of the
// factors 1, 4 and 16. The order is part of stored configurations.
enum ChanGain : int {
    CHAN_GAIN_X1 = 0,
    CHAN_GAIN_X4 = 1,
    CHAN_GAIN_X16 = 2,
};
Q_DECLARE_METATYPE(ChanGain)
