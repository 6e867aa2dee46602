#pragma once

#include "vtlib/base/ChannelType.h"

// One of the seven components of a parallel noise test, as the calculator scales and
// labels it.
class PNTChannelConfig {
public:
    PNTChannelConfig() = default;
    PNTChannelConfig(int component_, int channelType_, bool calibrated_)
        : component(component_), channelType(channelType_), calibrated(calibrated_) {}
    virtual ~PNTChannelConfig() = default;

    int component = 0;                       // Ex Ey Hx Hy Hz Rx Ry = 0..6
    int channelType = CHANNEL_TYPE_MAGNETIC; // also for a component without a channel
    // Magnetic data in nT (orthogonal and parallel tests); false when they are in volts
    // (white-noise tests).
    bool calibrated = false;
};
