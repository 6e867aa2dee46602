#pragma once

#include "vtlib/base/ChannelType.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/dsp/ExternalFilter.h"

#include <cstdint>
#include <string>
#include <vector>

// One processed channel of an MT run: its files, geometry, calibration and hardware.
struct ChanParams {
    bool empty = true; // stands for no channel
    std::string recordingId;
    std::string tag;    // "E1", "H3": used in warnings
    std::string tsPath; // folder and file-name prefix of the series; may hold backslashes
    uint32_t recStartTime = 0;
    double dipoleLength = 1.0;  // metres; electric estimates are divided by it
    double azimuth = 0.0;       // radians from magnetic north
    bool invert = false;        // read samples with their sign reversed
    int32_t lpf = 0;            // receiver low-pass setting, for the receiver calibration
    double posResistance = 0.0; // electrode contact resistances, ohms
    double negResistance = 0.0;
    std::string sensorCalFile; // "scal" path, empty when none
    std::string rxCalFile;     // "rxcal" path, empty when none
    ExtFilterType extFilter = EXT_FILTER_NONE;
    SensorType sensorType = SENSOR_UNKNOWN;
    ChannelType channelType = CHANNEL_TYPE_MAGNETIC;
    RxChanModuleType rxChanModuleType = RX_MODULE_KBX01;
    ReceiverTypes receiverType = RECEIVER_UNKNOWN;
    // Seconds per decimation level, subtracted from a level's start stamps before the
    // channels are compared and added back when a reader is positioned.
    std::vector<int8_t> levelTimeCorrections;
};
