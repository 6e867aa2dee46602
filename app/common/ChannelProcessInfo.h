#pragma once

#include "common/ChannelInfo.h"

#include <QString>

#include <cstdint>
#include <vector>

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

    // Seconds subtracted from each level's time stamps, one per level in the scheme's order
    // (a scheme without decimated levels has the one full-rate level). Receiver software before
    // v1.47.0 stamped segmented levels one second early of their length; the continuous
    // levels and the 96 kHz level were stamped right. Defined in procmeta; the set-up uses it too.
    static std::vector<int8_t> levelTimeCorrections(ReceiverTypes receiver, decimationScheme scheme,
                                                    const QString& instrumentVersion);
};
