#pragma once

#include "common/ChannelInfo.h"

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
    // Held as its producer gives it: degrees when read from "procmeta.json", radians when a
    // CSAMT or TDEM site builds it from recording rows. toChanParams copies it unchanged.
    double azimuth = 0.0;
    QString recordingId;
    QString sensorCalFile;
    QString receiverCalFile;
    double dipoleLength = 0.0; // metres, electric channels only
    ChannelInfo channelInfo;
    ChannelDataItem* channelItem = nullptr; // the channel row of the recording; not owned

    // The library's parameters of this channel, read from its channel row; defined in procmeta.
    // Without a channel row the row's fields keep their defaults and a warning is logged.
    ChanParams toChanParams(ReceiverTypes receiver, const QDateTime& recorded, ExtFilterType filter,
                            const QString& instrumentVersion, decimationScheme scheme) const;
};
