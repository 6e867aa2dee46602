// The usable frequency band of a set of channels.
#include "receiverconfig/SensorRangeCalculator.h"

#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

using Params = SensorRangeCalculator::SensorRangeParams;

// Builds a magnetic channel; the fields go in the order channel type, sensor type, low-pass
// corner, digital range.
Params magnetic(int sensor, double lowPass, double digitalRange) {
    return Params{CHANNEL_TYPE_MAGNETIC, sensor, lowPass, digitalRange};
}

// Collects the warnings logged while it lives.
class WarningCatcher {
public:
    // The constructor empties the shared list and installs handle as the Qt message handler,
    // keeping the one it replaces. The destructor puts that one back, so collection lasts for the
    // catcher's scope. The list is static because a Qt handler is a plain function with no object
    // to reach.
    WarningCatcher() {
        s_warnings.clear();
        previous = qInstallMessageHandler(&WarningCatcher::handle);
    }
    ~WarningCatcher() { qInstallMessageHandler(previous); }
    static QStringList s_warnings;

private:
    // Only QtWarningMsg texts are kept; other messages are dropped, not passed on to the previous
    // handler.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            s_warnings << text;
    }
    QtMessageHandler previous = nullptr;
};
QStringList WarningCatcher::s_warnings;

const char* const FALLBACK_WARNING =
    "Something wrong when calculating SensorModel::getChannelGroupFreqRange, fall back to default range.";

} // namespace

TEST(SensorRangeCalculatorTest, LimitsOfOneChannel) {
    struct Case {
        Params params;
        double upper;
        double lower;
    };
    // The expected lower bound is 0.1 as a float, widened to double. EXPECT_DOUBLE_EQ allows only
    // a few ULPs, so the double literal 0.1 would not match it.
    const double tenth = static_cast<double>(0.1f);
    const Case cases[] = {
        {magnetic(1, 0, 48000), 30000, tenth},   // full rate on a fast receiver
        {magnetic(1, 0, 12000), 10500, tenth},
        {magnetic(1, 5000, 48000), 5000, tenth}, // the low-pass corner bounds it
        {magnetic(1, 0, 75), 75, tenth},
        {magnetic(1, 0, 0), 10500, tenth},       // a version-1 full-rate word gives no digital range
        {{CHANNEL_TYPE_ELECTRIC, 0, 0, 75}, 12500, 5e-5},
        {{CHANNEL_TYPE_ELECTRIC, 0, 10000, 0}, 10000, 5e-5},
        {{-1, 3, 0, 0}, 12500, 5e-5},
        {magnetic(19, 0, 12000), 0, 0},  // no catalogue row: "Unknown"
        {magnetic(-3, 0, 12000), 0, 0},
    };
    // In these cases a magnetic sensor 1 gives 30000 at a 48000 digital range and 10500 at 12000.
    // A 5000 Hz corner caps it at 5000, and a 75 range gives 75. Electric channels and type -1
    // give 12500 down to 5e-5, and an electric 10000 Hz corner gives 10000. Sensors 19 and -3
    // yield a zero band.
    for (const Case& c : cases) {
        const FreqRangeStruct r = SensorRangeCalculator::getChannelRange(c.params);
        EXPECT_DOUBLE_EQ(r.upper, c.upper) << c.params.channelType << " " << c.params.sensorType;
        EXPECT_DOUBLE_EQ(r.lower, c.lower) << c.params.channelType << " " << c.params.sensorType;
    }
}

TEST(SensorRangeCalculatorTest, UnionOfChannelsAndTheFallback) {
    SensorRangeCalculator none;
    // With no channels the calculator returns the default band, 12500 down to 5e-5.
    EXPECT_EQ(none.getFrequencyRangeForAllChannels().upper, 12500.0);
    EXPECT_EQ(none.getFrequencyRangeForAllChannels().lower, 5e-5);

    SensorRangeCalculator several;
    several.channels << magnetic(0, 0, 0) << magnetic(1, 0, 12000) << magnetic(4, 0, 75)
                     << Params{CHANNEL_TYPE_ELECTRIC, 0, 2000, 0};
    const FreqRangeStruct all = several.getFrequencyRangeForAllChannels();
    const FreqRangeStruct kcr140 = SensorRangeCalculator::getChannelRange(magnetic(4, 0, 75));
    // The union takes the highest upper and the lowest lower bound of the channels. The 10500
    // comes from the sensor-1 channel at a 12000 range, above the electric 2000 Hz corner.
    EXPECT_DOUBLE_EQ(all.upper, 10500.0);
    EXPECT_DOUBLE_EQ(all.lower, std::min(5e-5, kcr140.lower));

    WarningCatcher catcher;
    SensorRangeCalculator equal;
    // An electric corner of 5e-5 makes the upper bound equal the lower one, which counts as a
    // failure and yields the default 12500.
    equal.channels << Params{CHANNEL_TYPE_ELECTRIC, 0, 5e-5, 0};
    EXPECT_EQ(equal.getFrequencyRangeForAllChannels().upper, 12500.0);
    SensorRangeCalculator unknown;
    // A channel with sensor 25 has no catalogue row, which also triggers the fallback.
    unknown.channels << magnetic(0, 0, 12000) << magnetic(25, 0, 12000);
    EXPECT_EQ(unknown.getFrequencyRangeForAllChannels().lower, 5e-5);
    // The two failing calculators give one fallback warning each, so exactly two are caught.
    ASSERT_EQ(WarningCatcher::s_warnings.size(), 2);
    EXPECT_EQ(WarningCatcher::s_warnings[0], FALLBACK_WARNING);
}

TEST(SensorRangeCalculatorTest, DigitalRangeOfSchemeWords) {
    // A zero scheme word carries no rate, so the receiver type decides: 48000 for these three
    // types, 12000 for the KVR4M and an unknown receiver.
    for (ReceiverTypes fast : {RECEIVER_KVR4N, RECEIVER_ZNL4M, RECEIVER_ZT40})
        EXPECT_EQ(SensorRangeCalculator::digitalRangeOfScheme(0u, fast), 48000.0) << fast;
    for (ReceiverTypes slow : {RECEIVER_KVR4M, RECEIVER_UNKNOWN})
        EXPECT_EQ(SensorRangeCalculator::digitalRangeOfScheme(0u, slow), 12000.0) << slow;

    const struct {
        uint32_t word;
        double range;
    } cases[] = {{0x40400401u, 75}, {0x40000000u, 0}, {0x40800000u, 15},  {0x40140001u, 1200},
                 {0x40000811u, 12000}, {0x40000011u, 48000}, {0x00002821u, 12000}};
    // Every non-zero word is decoded under RECEIVER_KVR4N, and each must give exactly the range
    // listed beside it.
    for (const auto& c : cases)
        EXPECT_EQ(SensorRangeCalculator::digitalRangeOfScheme(c.word, RECEIVER_KVR4N), c.range) << std::hex << c.word;
}

TEST(SensorRangeCalculatorTest, ChannelsFromProcessingRecords) {
    ChanParams params;
    params.channelType = CHANNEL_TYPE_MAGNETIC;
    params.sensorType = SENSOR_ZKCR20;
    params.lpf = 0;
    params.receiverType = RECEIVER_ZNL4M;
    SensorRangeCalculator fromParams;
    // addChannelInfo takes the channel's parameters with a scheme word. A zero word on
    // RECEIVER_ZNL4M gives the 48000 digital range, which lets the upper bound reach 30000.
    fromParams.addChannelInfo(params, 0u);
    ASSERT_EQ(fromParams.channels.size(), 1);
    EXPECT_EQ(fromParams.channels[0].digitalRange, 48000.0);
    EXPECT_EQ(fromParams.getFrequencyRangeForAllChannels().upper, 30000.0);

    ChannelProcessInfo hx;
    hx.channelInfo.channelType = CHANNEL_TYPE_MAGNETIC;
    hx.channelInfo.sensorTypeIndex = SENSOR_ZKCR20;
    hx.channelInfo.digitalRange = 12000;
    ChannelProcessInfo ex;
    ex.channelInfo.channelType = CHANNEL_TYPE_ELECTRIC;
    ex.channelInfo.lowPass = 1000;
    // One channel is built per processing record. The magnetic one at a 12000 range sets the 10500
    // upper bound, and the electric 1000 Hz corner stays below it.
    const SensorRangeCalculator fromInfo(QList<ChannelProcessInfo>{hx, ex});
    ASSERT_EQ(fromInfo.channels.size(), 2);
    const FreqRangeStruct r = fromInfo.getFrequencyRangeForAllChannels();
    EXPECT_DOUBLE_EQ(r.upper, 10500.0);
    EXPECT_DOUBLE_EQ(r.lower, 5e-5);
}
