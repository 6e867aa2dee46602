// A processed channel turned into the library's channel parameters.
#include "WarningLog.h"

#include "common/ChannelDataCols.h"
#include "common/ChannelProcessInfo.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/MtRecordingDataItem.h"
#include "vtlib/dsp/ChanParams.h"
#include "vtlib/recording/decimationScheme.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace ChannelDataCols;

namespace {
// New-form word: 96 kHz 0.2 s, 24 kHz 4 s, period code 1.
const decimationScheme kScheme(0xC0000000u | (2u << 4) | (4u << 10) | 1u);
} // namespace

TEST(ChannelProcessInfoTest, ChannelParametersComeFromTheRow) {
    MtRecordingDataItem rec;
    // The row is appended to `rec`, so it has a parent recording while the channel parameters are
    // built from it; the test itself never deletes it.
    auto* row = new ChannelDataItem("H2");
    rec.appendChild(row);
    row->setData(ChanTypeCol, 1);
    row->setData(ChanLowPassFilter, 1000);
    row->setData(ChanBasePath, "/rec/H2/ts");
    row->setData(ChanPolarityInverted, true);
    row->setData(ChanSensorTypeIdx, 3);
    row->setData(ChanModuleTypeCol, 2);
    row->setData(ChanPositiveResistance, 120.5);
    row->setData(ChanNegativeResistance, 80.25);
    // The two arm lengths are added: 40 + 60 gives the dipole length of 100 checked below.
    row->setData(ChanDipoleLengthPos, 40.0);
    row->setData(ChanDipoleLengthNeg, 60.0);

    ChannelProcessInfo info;
    info.azimuth = 30.0;
    info.recordingId = "1234_2020-01-02-030405";
    info.sensorCalFile = "s.scal";
    info.receiverCalFile = "r.rxcal";
    info.channelItem = row;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    // The start time is given as UTC seconds since the epoch, and `recStartTime` is expected to
    // hold that same count, 1600000000.
    const ChanParams p = info.toChanParams(RECEIVER_KVR6, start, EXT_FILTER_NONE, "v1.47.0", kScheme);

    EXPECT_FALSE(p.empty);
    EXPECT_EQ(p.tag, "H2");
    EXPECT_EQ(p.channelType, CHANNEL_TYPE_MAGNETIC);
    EXPECT_EQ(p.lpf, 1000);
    EXPECT_EQ(p.tsPath, "/rec/H2/ts");
    EXPECT_TRUE(p.invert);
    // This is the positive arm plus the negative arm, 40 + 60 = 100.
    EXPECT_DOUBLE_EQ(p.dipoleLength, 100.0);
    EXPECT_EQ(p.receiverType, RECEIVER_KVR6);
    EXPECT_DOUBLE_EQ(p.azimuth, 30.0); // copied as held
    EXPECT_EQ(p.recordingId, "1234_2020-01-02-030405");
    EXPECT_EQ(p.recStartTime, 1600000000u);
    EXPECT_EQ(p.sensorType, SensorType(3));
    EXPECT_EQ(p.rxChanModuleType, RxChanModuleType(2));
    EXPECT_EQ(p.sensorCalFile, "s.scal");
    EXPECT_EQ(p.rxCalFile, "r.rxcal");
    EXPECT_DOUBLE_EQ(p.posResistance, 120.5);
    EXPECT_DOUBLE_EQ(p.negResistance, 80.25);
}

// The row's columns are left unset, and only the firmware string changes between cases. Each
// expected list has two entries, one for each level of `kScheme`. Firmware v1.46.9 gets 3 on the
// 4-second level, while v1.47.0 and v1.52.1 get zeros, so the correction stops at v1.47.0.
TEST(ChannelProcessInfoTest, LevelOffsetsOfOlderFirmware) {
    MtRecordingDataItem rec;
    auto* row = new ChannelDataItem("E1");
    rec.appendChild(row);
    ChannelProcessInfo info;
    info.channelItem = row;
    struct Case {
        QString firmware;
        std::vector<int8_t> offsets; // .td_96k level, 4-s .td_24k level
    };
    const Case cases[] = {{"v1.46.9", {0, 3}}, {"v1.47.0", {0, 0}}, {"v1.52.1", {0, 0}}};
    for (const Case& c : cases) {
        const ChanParams p = info.toChanParams(RECEIVER_KVR6, QDateTime(), EXT_FILTER_NONE, c.firmware, kScheme);
        // Streaming the firmware name into the failure message shows which case failed.
        EXPECT_EQ(p.levelTimeCorrections, c.offsets) << c.firmware.toStdString();
    }
}

// With no `channelItem`, the test expects exactly one warning. The info's own fields are still
// copied. The row-based fields fall back: dipole length 1.0, magnetic type and an empty tag. The
// start time is 0 because a null `QDateTime` is passed.
TEST(ChannelProcessInfoTest, WithoutARowOnlyTheRecordsOwnFieldsAreSet) {
    ChannelProcessInfo info;
    info.recordingId = "9_x";
    info.azimuth = 0.5;
    info.sensorCalFile = "s.scal";
    WarningLog log;
    const ChanParams p = info.toChanParams(RECEIVER_KVR6, QDateTime(), EXT_FILTER_NONE, "v1.47.0", decimationScheme());
    // Exactly one message is expected: the warning about the missing row, and nothing else.
    EXPECT_EQ(log.messages.size(), 1);
    EXPECT_FALSE(p.empty);
    EXPECT_EQ(p.recordingId, "9_x");
    EXPECT_DOUBLE_EQ(p.azimuth, 0.5);
    EXPECT_EQ(p.sensorCalFile, "s.scal");
    EXPECT_DOUBLE_EQ(p.dipoleLength, 1.0);
    EXPECT_EQ(p.channelType, CHANNEL_TYPE_MAGNETIC);
    EXPECT_TRUE(p.tag.empty());
    EXPECT_EQ(p.recStartTime, 0u);
}
