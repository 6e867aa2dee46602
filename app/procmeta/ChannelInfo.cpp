/*
 * Gives every default-built channel record the sensor name Unknown.
 */
#include "procmeta/ChannelInfo.h"

ChannelInfo::ChannelInfo() : sensorName(QStringLiteral("Unknown")) {}
