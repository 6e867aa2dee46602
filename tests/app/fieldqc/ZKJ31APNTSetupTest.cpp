// The test-jig noise-test set-up: the 2-to-7 rule, component order and the processing record.
#include "fieldqc/ZKJ31APNTSetup.h"

#include "FieldQcFixture.h"

#include "common/ProcParams.h"

#include <QCheckBox>

using namespace fieldqctest;

namespace {

class ZKJ31APNTSetupTest : public RecordingFixture {
protected:
    // Builds a ZKJ31 recording holding only channels E1 up to E<electrics> and loads it into the
    // model. It then opens the set-up on that recording's proxy row.
    std::unique_ptr<ZKJ31APNTSetup> open(const std::string& station, int electrics) {
        orvtest::SyntheticRecording& r = recording(station, MT);
        r.channels.clear();
        r.receiverModel = "ZKJ31";
        for (int i = 0; i < electrics; ++i)
            r.addChannel(i, "E" + std::to_string(i + 1));
        load(r);
        return std::make_unique<ZKJ31APNTSetup>(&proxy, QPersistentModelIndex(proxyRow(qs(station))));
    }
    static QCheckBox* box(ZKJ31APNTSetup& d, int n) {
        // Boxes are named by channel number, e1Checkbox through e8Checkbox.
        return d.findChild<QCheckBox*>(QStringLiteral("e%1Checkbox").arg(n));
    }
};

} // namespace

TEST_F(ZKJ31APNTSetupTest, ProcessNeedsTwoToSevenChannels) {
    auto d = open("jig", 8);
    EXPECT_EQ(d->windowTitle(), "Dialog");
    EXPECT_FALSE(W<QPushButton>(*d, "processBtn")->isEnabled());
    // ticks (positive) and unticks (negative), then whether Process is enabled
    const std::vector<std::pair<std::vector<int>, bool>> steps = {
        {{1}, false}, {{2}, true}, {{3, 4, 5, 6, 7}, true}, {{8}, false}, {{-4}, true}, {{4, -4}, true}, {{-1, -2, -3, -5, -6, -7}, false},
    };
    for (const auto& step : steps) {
        for (int n : step.first)
            box(*d, std::abs(n))->setChecked(n > 0);
        // On failure the ticked tags are printed to show the count that was judged.
        EXPECT_EQ(W<QPushButton>(*d, "processBtn")->isEnabled(), step.second) << d->selection().join(",").toStdString();
    }
    EXPECT_EQ(d->selection(), QStringList{"E8"});
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(box(*d, n)->isEnabled());
}

TEST_F(ZKJ31APNTSetupTest, RecordHoldsTheTickedChannelsInTagOrder) {
    auto d = open("jig", 8);
    for (int n : {5, 2, 7})
        box(*d, n)->setChecked(true);
    // selection() keeps tick order, E5, E2, E7, while the processing record sorts the same
    // channels by tag into components 0, 1 and 2.
    EXPECT_EQ(d->selection(), (QStringList{"E5", "E2", "E7"}));
    const ProcParams p = d->getProcParams();
    ASSERT_EQ(p.channels.size(), 3);
    EXPECT_EQ(p.channels[ProcessingComponents(0)].tag, "E2");
    EXPECT_EQ(p.channels[ProcessingComponents(1)].tag, "E5");
    EXPECT_EQ(p.channels[ProcessingComponents(2)].tag, "E7");
    EXPECT_EQ(p.siteName, "ZKJ31-A PNT");
    EXPECT_EQ(p.processType, PROCESS_PARALLEL_WHITE_NOISE);
    // Local time is off and the zone offset is zero, so start and stop are the recording's own
    // start and start plus duration.
    EXPECT_EQ(p.localTime, 0);
    EXPECT_EQ(p.timeZone, QTimeZone(0));
    EXPECT_EQ(p.startTime, recs.back().start);
    EXPECT_EQ(p.stopTime, recs.back().start + recs.back().durationSeconds);
    ASSERT_EQ(p.recordings.size(), 1);
    // The record keys the recording by the UniqueID column of its proxy row.
    const QString id = proxyRow("jig").sibling(proxyRow("jig").row(), RecordingDataCol::UniqueID).data().toString();
    EXPECT_TRUE(p.recordings.contains(id));
    EXPECT_FALSE(p.recordings.value(id).isEmpty());
}

TEST_F(ZKJ31APNTSetupTest, ChannelsTheRecordingLacksCannotBeTicked) {
    auto d = open("four", 4);
    for (int n = 1; n <= 8; ++n) {
        // With four electric channels, boxes 1 to 4 are enabled. Boxes 5 to 8 are disabled and
        // carry a tooltip giving the reason.
        EXPECT_EQ(box(*d, n)->isEnabled(), n <= 4) << n;
        EXPECT_EQ(box(*d, n)->toolTip(), n <= 4 ? QString() : QString("Channel not in this recording")) << n;
    }
}
