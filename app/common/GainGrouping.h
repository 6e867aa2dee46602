#pragma once

#include <QMetaType>

// Which gain choices a channel is offered: the electric channels, or one of three groups
// of magnetic sensors. A filter of -1 stands for no group and offers nothing.
enum GainGrouping : int {
    GAIN_GROUP_NONE = -1,
    GAIN_GROUP_ELECTRIC = 0,
    GAIN_GROUP_MAGNETIC_1 = 1,
    GAIN_GROUP_MAGNETIC_2 = 2,
    GAIN_GROUP_MAGNETIC_3 = 3,
};
Q_DECLARE_METATYPE(GainGrouping)
