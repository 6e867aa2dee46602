#pragma once

#include "vtlib/base/ChannelType.h"

#include <QString>

#include <cstdint>

// Snapshot of one channel's recording metadata kept with a processed channel.
struct ChannelInfo {
    bool on = false;
    QString tag;
    QString instrumentId;
    int sensorTypeIndex = 0;
    QString sensorName = QStringLiteral("Unknown");
    QString sensorNameDetected;
    QString sensorSerial;
    QString channelModel;
    QString channelSerial;
    QString channelFirmware;
    ChannelType channelType = CHANNEL_TYPE_ELECTRIC;
    int gain = 0;
    double preGain = 0.0;
    double attenuation = 0.0;
    double dcLevel = 0.0; // volts
    uint16_t dcCode = 0;  // raw 16-bit DC reading
    int sensorRange = 0;  // volts
    double positiveResistance = 0.0;
    double negativeResistance = 0.0;
    double acPotential = 0.0;
    double dcPotential = 0.0;
    double dipoleLengthPositive = 0.0; // metres
    double dipoleLengthNegative = 0.0;
    double sampleRate = 0.0;   // samples per second
    double lowPass = 0.0;      // low-pass corner, Hz
    double digitalRange = 0.0; // usable bandwidth, Hz
    double saturatedFrames = 0.0;
    double droppedFrames = 0.0;
    int minSample = 0;
    int maxSample = 0;
    bool polarityInverted = false;
    int index = 0;
};
