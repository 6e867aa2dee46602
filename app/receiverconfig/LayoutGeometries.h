#pragma once

#include <QMetaType>

// Electrode and sensor layout of a receiver configuration (meta column 5).
enum LayoutGeometries : int {
    LAYOUT_ORTHOGONAL = 0,
    LAYOUT_PARALLEL = 1,
    LAYOUT_WHITE_NOISE = 2,
    LAYOUT_SENSOR_CALIBRATION = 3,
    LAYOUT_RECEIVER_CALIBRATION = 4,
};
Q_DECLARE_METATYPE(LayoutGeometries)
