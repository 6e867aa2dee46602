#pragma once

#include <cstdint>

// Kind of a calibration file: even values are sensor calibrations, odd values
// receiver calibrations.
enum UniversalCalibrationType : int32_t {
    UNIVERSAL_CAL_UNKNOWN = -1,
    UNIVERSAL_CAL_SENSOR = 0, // current receiver generation
    UNIVERSAL_CAL_RX = 1,
    UNIVERSAL_CAL_LEGACY_SENSOR = 2, // legacy KVR-4E receivers
    UNIVERSAL_CAL_LEGACY_RX = 3,
    UNIVERSAL_CAL_HIGH_FREQ_SENSOR = 4, // high-frequency receivers (KVR-4N, ZNL-4M, ZT40)
    UNIVERSAL_CAL_HIGH_FREQ_RX = 5,
};

inline bool isSensorCal(UniversalCalibrationType type) {
    return type == UNIVERSAL_CAL_SENSOR || type == UNIVERSAL_CAL_LEGACY_SENSOR ||
           type == UNIVERSAL_CAL_HIGH_FREQ_SENSOR;
}

inline bool isRxCal(UniversalCalibrationType type) {
    return type == UNIVERSAL_CAL_RX || type == UNIVERSAL_CAL_LEGACY_RX || type == UNIVERSAL_CAL_HIGH_FREQ_RX;
}
