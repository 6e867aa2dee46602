#pragma once

#include "procmeta/ChannelInfo.h"

#include <QString>

class ChannelDataItem;

// The channel processed for one component of a processed site, with its recording.
struct ChannelProcessInfo {
    double azimuth = 0.0; // as the metadata file holds it
    QString recordingId;
    QString sensorCalFile;
    QString receiverCalFile;
    double dipoleLength = 0.0; // metres, electric channels only
    ChannelInfo channelInfo;
    ChannelDataItem* channelItem = nullptr; // the channel row of the recording; not owned
};
