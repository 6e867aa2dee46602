#pragma once

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/recording/ChannelMap.h"
#include "vtlib/recording/VtChannelDataUnits.h"

#include <cstdint>
#include <string>

// A channel's metadata, read from the recording's metadata file or filled by the
// application from its recording library.
struct ChannelJsonMetaData {
    uint32_t start = 0;          // "start", seconds since 1970 UTC
    uint32_t stop = 0;           // "stop"
    bool decimated = false;      // the first data file is a decimated series
    std::string instrumentId;    // "instid"
    uint32_t sampleRate = 0;     // filled by the application only
    float dipoleLength = 0.0f;   // metres
    int32_t sensorSerial = 0;    // magnetic channels: "serial"
    int32_t sensorType = 0;      // magnetic channels: "type"
    double altitude = 0.0;       // "timing"/"gps_alt"
    double longitude = 0.0;      // "timing"/"gps_lon"
    double latitude = 0.0;       // "timing"/"gps_lat"
    std::string timingHwVersion; // "timing"/"tm_hw_ver"
    VtChannelDataUnits dataUnits = ADC_COUNTS;
    std::string sensorTypeName; // magnetic channels: "type_name"
    std::string timingSerial;   // "timing"/"tm_serial"
    ChannelMap channelMap;
    ReceiverTypes receiverType = RECEIVER_UNKNOWN;
    std::string receiverModel;     // "receiver_model", else the model code of the panel's receiver
    std::string timingCpldVersion; // "timing"/"tm_cpld"
    std::string timingFwVersion;   // "timing"/"tm_fw_ver"
    std::string channelTag;        // "tag" of the channel's configuration entry
    std::string boardHardware;     // "hw"
    std::string boardFirmware;     // "fw"
    std::string boardSerial;       // "ser"
    bool polarityInverted = false; // "layout"/<tag>"_PolInv"
    bool legacyReceiver = false;   // "is_kvr4e"
};
