/*
 * Collects per-channel parameters and works out one frequency band that covers them all. Channels
 * come either from processing info, which gives the digital range, or from channel parameters plus
 * a decimation scheme, from which the range is derived. getChannelRange bounds one channel:
 * electric or untyped channels run from the default lower bound up to the low-pass. Magnetic
 * channels use the sensor catalogue, capped by the digital range and low-pass.
 * getFrequencyRangeForAllChannels takes the lowest lower and highest upper bound, falling back to
 * the defaults when no channel is listed or the result is inverted or empty.
 */
#include "receiverconfig/SensorRangeCalculator.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtUtils.h"

#include <QDebug>

#include <algorithm>

SensorRangeCalculator::SensorRangeCalculator(QList<ChannelProcessInfo> list) {
    for (const ChannelProcessInfo& info : list)
        addChannelInfo(info);
}

void SensorRangeCalculator::addChannelInfo(const ChannelProcessInfo& info) {
    SensorRangeParams p;
    p.channelType = info.channelInfo.channelType;
    p.sensorType = info.channelInfo.sensorTypeIndex;
    p.lowPass = info.channelInfo.lowPass;
    p.digitalRange = info.channelInfo.digitalRange;
    channels.append(p);
}

void SensorRangeCalculator::addChannelInfo(const ChanParams& params, const decimationScheme& scheme) {
    SensorRangeParams p;
    p.channelType = params.channelType;
    p.sensorType = params.sensorType;
    p.lowPass = static_cast<double>(params.lpf);
    p.digitalRange = digitalRangeOfScheme(scheme, params.receiverType);
    channels.append(p);
}

double SensorRangeCalculator::digitalRangeOfScheme(const decimationScheme& scheme, ReceiverTypes receiverType) {
    // Scheme 0 means full rate. A receiver type outside the table counts as not fast and gives
    // 12000.
    if (scheme.scheme == 0) {
        // Full rate: half of what the receiver samples at.
        const bool fast =
            receiverType < RECEIVER_TYPE_COUNT && receiverArray[receiverType].baseSamplingRate > 24000;
        return fast ? 48000.0 : 12000.0;
    }
    // The slowest level present, read in the version-1 layout whatever the layout bits say.
    if (scheme.bit23())
        return 15.0;
    if (scheme.bit22())
        return 75.0;
    if (scheme.bits16to21())
        return 1200.0;
    if (scheme.bits10to15())
        return 12000.0;
    if (scheme.bits4to9())
        return 48000.0;
    return 0.0;
}

FreqRangeStruct SensorRangeCalculator::getChannelRange(const SensorRangeParams& params) {
    FreqRangeStruct range;
    if (params.channelType == CHANNEL_TYPE_ELECTRIC || params.channelType == -1) {
        // A low-pass of 0 falls back to DEFAULT_UPPER.
        range.upper = params.lowPass != 0.0 ? params.lowPass : DEFAULT_UPPER;
        range.lower = DEFAULT_LOWER;
        return range;
    }
    // Types outside the catalogue (negative or above its last row) read as "Unknown".
    const int row = (params.sensorType < 0 || params.sensorType >= SENSOR_TYPE_COUNT) ? 0 : params.sensorType;
    const SensorInfo_S& sensor = sensorArray[row];

    // ZKCR20 at a 48000 digital range is allowed 30000 Hz instead of its catalogue bound. Each
    // later cap can only lower the bound: a 1000 Hz low-pass then gives an upper bound of 1000.
    double upper = (params.sensorType == SENSOR_ZKCR20 && params.digitalRange == 48000.0)
                       ? 30000.0
                       : static_cast<double>(sensor.highFreqRangeHz);
    if (params.digitalRange != 0.0)
        upper = std::min(upper, params.digitalRange);
    if (params.lowPass != 0.0)
        upper = std::min(upper, params.lowPass);
    range.upper = upper;
    range.lower = static_cast<double>(sensor.lowFreqRangeHz);
    return range;
}

FreqRangeStruct SensorRangeCalculator::getFrequencyRangeForAllChannels() const {
    FreqRangeStruct fallback{DEFAULT_UPPER, DEFAULT_LOWER};
    if (channels.isEmpty())
        return fallback;

    double lower = 0.0;
    double upper = 0.0;
    for (const SensorRangeParams& p : channels) {
        const FreqRangeStruct r = getChannelRange(p);
        // A value of 0 marks a bound not yet set, so the first channel seeds both. A channel bound
        // of exactly 0 is replaced by the next channel's bound rather than kept.
        lower = isEqual(lower, 0.0) ? r.lower : std::min(lower, r.lower);
        upper = isEqual(upper, 0.0) ? r.upper : std::max(upper, r.upper);
    }
    // Equal bounds also fall back to the defaults; for example, lower and upper both 10 give the
    // default range.
    if (lower > upper || isEqual(lower, upper)) {
        qWarning("Something wrong when calculating SensorModel::getChannelGroupFreqRange, fall back to "
                 "default range.");
        return fallback;
    }
    // The braces give upper first, then lower, in the same order as the fallback.
    return FreqRangeStruct{upper, lower};
}
