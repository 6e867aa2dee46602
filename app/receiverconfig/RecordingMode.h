#pragma once

#include <QMetaType>

// How a scheduled recording samples: one rate without a break, or short high-rate bursts
// beside continuous low-rate levels.
enum RecordingMode : int {
    RECORDING_MODE_CONTINUOUS = 0, // "Continuous sampling"
    RECORDING_MODE_SPARSE = 1,     // "Sparse high frequency sampling"
};
Q_DECLARE_METATYPE(RecordingMode)
