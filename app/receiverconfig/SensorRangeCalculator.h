#pragma once

#include "plots/FreqRangeStruct.h"
#include "common/ChannelProcessInfo.h"

#include "vtlib/dsp/ChanParams.h"
#include "vtlib/recording/decimationScheme.h"

#include <QList>

// The band in which a set of channels gives usable data: per channel bounded by its sensor,
// its low-pass filter and the digital range of the recorded rates; over all channels the
// union of their bands.
class SensorRangeCalculator {
public:
    struct SensorRangeParams {
        int channelType = -1;      // ChannelType; -1 none
        int sensorType = 0;        // SensorType
        double lowPass = 0.0;      // Hz; 0 none
        double digitalRange = 0.0; // Hz; 0 none
    };

    static constexpr double DEFAULT_UPPER = 12500.0;
    static constexpr double DEFAULT_LOWER = 0.00005;

    SensorRangeCalculator() = default;
    explicit SensorRangeCalculator(QList<ChannelProcessInfo> channels);

    void addChannelInfo(const ChannelProcessInfo& info);
    void addChannelInfo(const ChanParams& params, const decimationScheme& scheme);

    // Highest frequency a word's data carry: the Nyquist frequency of its slowest level.
    static double digitalRangeOfScheme(const decimationScheme& scheme, ReceiverTypes receiverType);
    static FreqRangeStruct getChannelRange(const SensorRangeParams& params);
    FreqRangeStruct getFrequencyRangeForAllChannels() const;

    QList<SensorRangeParams> channels;
};
