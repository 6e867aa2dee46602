// Component queries of a processed site's metadata: which channel serves a missing component,
// and what a query answers when the record lacks it.
#include "WarningLog.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "procmeta/ProcmetaData.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/MtRecordingDataItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An MT site: Ex, Ey from recording "A_1"; Hx, Hy from "B_2"; optionally Hz.
struct Site {
    // `data` holds raw pointers to the recording rows, while `rows` owns them and frees them when
    // the `Site` is destroyed, after `data`'s other uses end.
    ProcmetaData data;
    std::vector<std::unique_ptr<RecordingDataItem>> rows;

    Site(int processType, ReferenceType reference, bool withHz = false) {
        data.processType = processType;
        data.referenceType = reference;
        data.uuid = "{site}";
        data.processedSiteName = "North";
        // Ex and Ey come from "A_1", and the magnetic channels from "B_2". Hz is added only when
        // `withHz` is set, so the default site lacks it.
        addRecording("A_1", {{Ex, "E1"}, {Ey, "E2"}});
        QList<QPair<ProcessingComponents, QString>> mag = {{Hx, "H1"}, {Hy, "H2"}};
        if (withHz)
            mag << qMakePair(Hz, QStringLiteral("H3"));
        addRecording("B_2", mag);
    }

    // For each listed channel, this creates a channel row under the new recording row and records
    // the channel's info and recording ID under its component. The raw pointer is stored before
    // the `unique_ptr` is moved into `rows`; moving the `unique_ptr` does not move the object, so
    // the pointer stays valid.
    void addRecording(const QString& id, const QList<QPair<ProcessingComponents, QString>>& chans) {
        auto row = std::make_unique<MtRecordingDataItem>();
        row->setData(RecordingDataCol::StationName, id);
        for (const auto& c : chans) {
            auto* chan = new ChannelDataItem(c.second);
            row->appendChild(chan);
            ChannelProcessInfo info;
            info.recordingId = id;
            info.channelInfo.tag = c.second;
            info.channelItem = chan;
            data.channels.insert(c.first, info);
            data.recordingIds.insert(c.first, id);
        }
        data.recordingItems.insert(id, row.get());
        rows.push_back(std::move(row));
    }
};

QString tagOf(const ProcmetaData& d, ProcessingComponents c) {
    // A component with no channel row gives an invalid `QVariant`, which reads as an empty string
    // here.
    return d.getChanData(c, ChannelDataCols::ChanTag, Qt::UserRole).toString();
}

} // namespace

// A missing Hz is served by Hy in process types 0 and 2. Rx and Ry are served by Ex and Ey with an
// electric reference, and by Hx and Hy with a magnetic one. A present component such as Ey serves
// itself. Type 1 asking for Hz and type 3 asking for Rx get nothing.
TEST(ProcmetaDataTest, EquivalentComponentsServeMissingOnes) {
    struct Case {
        int processType;
        ReferenceType reference;
        ProcessingComponents asked;
        ProcessingComponents served; // -1: nothing served
        QString tag;
        QString station;
    };
    const auto none = ProcessingComponents(-1);
    const Case cases[] = {
        {0, REFERENCE_ELECTRIC, Hz, Hy, "H2", "B_2"},
        {0, REFERENCE_ELECTRIC, Rx, Ex, "E1", "A_1"},
        {0, REFERENCE_ELECTRIC, Ry, Ey, "E2", "A_1"},
        {0, REFERENCE_MAGNETIC, Rx, Hx, "H1", "B_2"},
        {0, REFERENCE_MAGNETIC, Ry, Hy, "H2", "B_2"},
        {2, REFERENCE_MAGNETIC, Hz, Hy, "H2", "B_2"},
        {0, REFERENCE_ELECTRIC, Ey, Ey, "E2", "A_1"},
        {1, REFERENCE_ELECTRIC, Hz, none, "", ""},
        {3, REFERENCE_MAGNETIC, Rx, none, "", ""},
    };
    for (const Case& c : cases) {
        // The trace is the component times 10 plus the process type; for example, Hz (4) in type 2
        // gives 42.
        SCOPED_TRACE(int(c.asked) * 10 + c.processType);
        Site site(c.processType, c.reference);
        const ProcmetaData& d = site.data;
        // When nothing serves the asked component, `getEquivalentChan` returns that component
        // itself.
        EXPECT_EQ(d.getEquivalentChan(c.asked), c.served == none ? c.asked : c.served);
        EXPECT_EQ(tagOf(d, c.asked), c.tag);
        EXPECT_EQ(d.getChannelInfo(c.asked).channelInfo.tag, c.tag);
        EXPECT_EQ(d.hasRecData(c.asked), c.served != none);
        if (c.served != none) {
            EXPECT_EQ(d.getRecItem(c.asked), d.recordingItems.value(c.station));
            EXPECT_EQ(d.getRecData(c.asked, RecordingDataCol::StationName, Qt::UserRole).toString(), c.station);
        } else {
            EXPECT_FALSE(d.getChanData(c.asked, ChannelDataCols::ChanTag, Qt::UserRole).isValid());
            EXPECT_EQ(d.getChannelInfo(c.asked).channelItem, nullptr);
        }
    }
}

TEST(ProcmetaDataTest, PresentHzIsItsOwn) {
    Site site(0, REFERENCE_ELECTRIC, true);
    EXPECT_EQ(site.data.getEquivalentChan(Hz), Hz);
    EXPECT_EQ(tagOf(site.data, Hz), "H3");
}

TEST(ProcmetaDataTest, RecordingRowFallbacksWarn) {
    {
        ProcmetaData empty;
        empty.uuid = "{e}";
        WarningLog log;
        // A record with no recording rows answers null and an invalid variant, and it warns with
        // its uuid.
        EXPECT_EQ(empty.getRecItem(Ex), nullptr);
        EXPECT_FALSE(empty.getRecData(Ex, RecordingDataCol::StationName, Qt::UserRole).isValid());
        ASSERT_FALSE(log.messages.isEmpty());
        EXPECT_EQ(log.messages.first(), "recording items not populated for procmeta {e}");
    }
    {
        // A parallel site asked for a component it lacks gets the first row (smallest ID).
        Site site(1, REFERENCE_ELECTRIC);
        WarningLog log;
        // Type 1 does not map Hz onto another channel, so `getRecItem` falls back to the A_1 row
        // and warns once with component index 4.
        EXPECT_EQ(site.data.getRecItem(Hz), site.data.recordingItems.value("A_1"));
        ASSERT_EQ(log.messages.size(), 1);
        EXPECT_EQ(log.messages.first(), "could not find rec item in procmeta for procChan index 4  uuid: {site}");
    }
    {
        Site site(1, REFERENCE_ELECTRIC);
        WarningLog log;
        // A component the record lacks gets a default info, with an empty recording ID and the
        // "Unknown" sensor, plus one warning naming the site and its braced uuid.
        const ChannelProcessInfo info = site.data.getChannelInfo(Hz);
        EXPECT_TRUE(info.recordingId.isEmpty());
        EXPECT_EQ(info.channelInfo.sensorName, "Unknown");
        ASSERT_EQ(log.messages.size(), 1);
        EXPECT_EQ(log.messages.first(), "Channel Hz missing from process site North {{site}}");
    }
}

TEST(ProcmetaDataTest, DefaultRecord) {
    const ProcmetaData d;
    // A new record counts as failed until a reader fills it, and it starts with no comb ("None"),
    // an electric reference and UTC.
    EXPECT_TRUE(d.loadFailed);
    EXPECT_TRUE(d.calibrationUsed);
    EXPECT_EQ(d.status, "Unapproved");
    EXPECT_EQ(d.combFilter, -1);
    EXPECT_EQ(d.combFilterText, "None");
    EXPECT_EQ(d.processType, 0);
    EXPECT_EQ(d.referenceType, REFERENCE_ELECTRIC);
    EXPECT_EQ(d.localTime, 0);
}
