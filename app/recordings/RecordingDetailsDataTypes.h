#pragma once

#include <QMetaType>

// The recording statistic that a statistics view summarises or plots.
enum RecordingDetailsDataTypes : int {
    FrameSampleMinMax = 0,
    Latitude = 8,
    Longitude = 9,
    Altitude = 10,
    BatteryVoltage = 11,
    InternalTemperature = 12,
    CpuTemperature = 13,
    MissingFrames = 14,
    SaturatedFrames = 15,
    Satellites = 18,
    TimeSeriesLevel = 19,
};
Q_DECLARE_METATYPE(RecordingDetailsDataTypes)
