#pragma once

#include "procmeta/ChannelInfo.h"

#include <QString>

#include <cstdint>

class ChannelDataItem;
class QDateTime;
struct ChanParams;
struct decimationScheme;
enum ReceiverTypes : uint32_t;
enum ExtFilterType : int32_t;

// The channel processed for one component of a processed site, with its recording.
struct ChannelProcessInfo {
    double azimuth = 0.0; // as the metadata file holds it
    QString recordingId;
    QString sensorCalFile;
    QString receiverCalFile;
    double dipoleLength = 0.0; // metres, electric channels only
    ChannelInfo channelInfo;
    ChannelDataItem* channelItem = nullptr; // the channel row of the recording; not owned

    // The library's parameters of this channel for a system response: hardware, geometry and
    // calibration files. The time-series fields stay empty (a response reads no series).
    ChanParams toChanParams(ReceiverTypes receiver, const QDateTime& recorded, ExtFilterType filter,
                            const QString& instrumentVersion, decimationScheme scheme) const;
};
