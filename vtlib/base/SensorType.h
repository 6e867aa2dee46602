#pragma once

#include "vtlib/base/CalEntry_S.h"
#include "vtlib/base/RxChanModuleType.h"

#include <cstdint>
#include <string>

// Row of the built-in sensor table; 0 is "Unknown".
enum SensorType : int32_t {
    SENSOR_UNKNOWN = 0,
    SENSOR_ZKCR20 = 1,
    SENSOR_KCR40H = 2,
    SENSOR_KCR70H = 3,
    SENSOR_KCR140 = 4,
    SENSOR_FXG70 = 5,
    SENSOR_FXL39 = 6,
    SENSOR_KCR170 = 7,
    SENSOR_WZE01 = 8,
    SENSOR_KX3 = 9,
    SENSOR_KX4 = 10,
    SENSOR_RZK1 = 11,
    SENSOR_RZK3 = 12,
    SENSOR_CUSTOM = 13,
    SENSOR_KCR145 = 14,
    SENSOR_KCR175 = 15,
    SENSOR_FXG13 = 16,
    SENSOR_GFM1 = 17,
    SENSOR_NTK3000 = 18,
};

constexpr int SENSOR_TYPE_COUNT = 19;

enum SignalingMode : int32_t { SIGNALING_DIFFERENTIAL = 0, SIGNALING_SINGLE_ENDED = 1 };
enum PowerSupply : int32_t { POWER_SUPPLY_OWN = 0, POWER_SUPPLY_RECEIVER = 1 };
// 1: the sensor's output spans 5 V; every other value the 10 V default.
enum SignalRange : int32_t { SIGNAL_RANGE_10V = 0, SIGNAL_RANGE_5V = 1 };
// 1: on the legacy receiver the sensor goes through the adaptor box, whose curve
// multiplies the sensor's generic calibration.
enum PinType : int32_t { PIN_TYPE_DIRECT = 0, PIN_TYPE_ADAPTOR_BOX = 1 };
enum AxisType : int32_t { AXIS_TYPE_SINGLE = 0, AXIS_TYPE_THREE = 1 };
// 1: the sensor talks digitally with the receiver.
enum SensorCommsType : int32_t { SENSOR_COMMS_ANALOG = 0, SENSOR_COMMS_DIGITAL = 1 };
// Beta sensors are shown with " (BETA)" after their name.
enum ReleaseState : int32_t {
    RELEASE_STATE_INTERNAL = 0,
    RELEASE_STATE_BETA = 1,
    RELEASE_STATE_RELEASED = 2
};

// The built-in calibration curve of a sensor on one board module (null, 0 when none).
struct GenericCalEntry_S {
    const CalEntry_S* entries; // listed from the highest frequency down
    uint32_t count;
    uint32_t module; // RxChanModuleType, equal to the slot
};

struct SensorInfo_S {
    SensorType id; // equal to the row
    char commercialName[24];
    char commercialNameShort[24];
    char modelNumber[32]; // 24 characters used, the rest zero
    char legacySensorTypeCode[8];
    char newSensorTypeCode[8];
    float nominalGain;
    float lowFreqRangeHz;
    float highFreqRangeHz;
    SignalingMode signalingMode;
    PowerSupply powerSupply;
    SignalRange signalRange;
    PinType pinType;
    AxisType axisType;
    SensorCommsType commsType;
    ReleaseState releaseState;
    bool isCalSupported;
    uint64_t supportedRxClasses; // bit mask of instrument classes (bits 0 to 4)
    GenericCalEntry_S genericCals[RX_CHAN_MODULE_SLOTS];
};

extern const SensorInfo_S sensorArray[SENSOR_TYPE_COUNT];

// Sensor type (0 to 4) from a legacy serial number as the legacy receiver's table
// file stores it ("HXSN", "HYSN", "HZSN").
SensorType parseSensorType(const std::string& serial);
