#pragma once

// Real processed MT sites over synthetic site folders for the export tests: a half-space site
// written through MTProcessSite::finishAndSave, with channel records and recording rows set in its
// processing metadata the way the metadata readers leave them.
#include "common/ProcParams.h"
#include "common/RecordingDataCol.h"
#include "recordings/RecordingDataItem.h"
#include "sites/MTProcessSite.h"
#include "support/SyntheticCrossPowers.h"
#include "support/TempDir.h"
#include "vtlib/engine/MTEditing.h"

#include <QDir>
#include <QSharedPointer>

#include <gtest/gtest.h>

#include <vector>

namespace exporttest {

inline std::map<double, CrossPowerAvgOut> averagesOf(const MTProcessSite::SegmentMap& segments) {
    std::map<double, CrossPowerAvgOut> out;
    for (const auto& e : segments)
        if (!e.second.empty())
            out[e.first] = MTEditing::GetMaskedFinalMatrix(e.first, e.second, std::vector<bool>(e.second.size(), true),
                                                           0.0, MT_ROTATION_NONE, true);
    return out;
}

inline MTProcessSite::SegmentMap halfSpace(const std::vector<double>& frequencies, int count, double rho = 100.0) {
    MTProcessSite::SegmentMap m;
    for (double f : frequencies)
        m[f] = orvtest::halfSpaceSegments(f, rho, count, uint32_t(f * 7 + 1), 1.6e9, 60);
    return m;
}

// A project folder holding processed sites.
struct Project {
    orvtest::TempDir dir{"orvexp"};
    QString path() const { return QString::fromStdString(dir.path()) + "/Survey"; }
    QString sitesFolder() const { return path() + "/_process_sites"; }

    // A new site named `name` with the given segments; the metadata describes a recording
    // "R1" at station "ST1" for every component.
    QSharedPointer<MTProcessSite> site(const QString& uuid, const QString& name,
                                       const MTProcessSite::SegmentMap& segments) {
        QDir().mkpath(sitesFolder() + "/" + uuid);
        ProcParams p;
        p.uuid = uuid;
        p.siteName = name;
        p.processType = PROCESS_ORTHOGONAL;
        p.startTime = 1600000000;
        p.stopTime = 1600003600;
        auto s = QSharedPointer<MTProcessSite>::create(sitesFolder() + "/" + uuid, p);
        EXPECT_TRUE(s->finishAndSave(averagesOf(segments), segments, {}));
        describe(*s);
        return s;
    }

    void describe(MTProcessSite& s) {
        ProcmetaData& m = s.procmetaHandler().getData();
        // The site owns its recording rows and deletes them with itself.
        auto* row = new RecordingDataItem();
        row->setData(RecordingDataCol::UniqueID, "R1");
        row->setData(RecordingDataCol::StationName, "ST1");
        row->setData(RecordingDataCol::Operators, "Kim");
        row->setData(RecordingDataCol::RxType, 255);
        row->setData(RecordingDataCol::E1Azimuth, 12.5);
        m.recordingItems.insert("R1", row);
        for (ProcessingComponents c : {Ex, Ey, Hx, Hy}) {
            ChannelProcessInfo info;
            info.recordingId = "R1";
            const bool electric = c == Ex || c == Ey;
            info.channelInfo.tag = electric ? (c == Ex ? "E1" : "E2") : (c == Hx ? "H1" : "H2");
            info.channelInfo.channelType = electric ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC;
            info.channelInfo.sensorRange = electric ? 10 : 5;
            info.channelInfo.preGain = 1.0;
            info.channelInfo.attenuation = 1.0;
            info.channelInfo.gain = 1;
            info.channelInfo.minSample = -1000;
            info.channelInfo.maxSample = 1000;
            info.channelInfo.dipoleLengthPositive = 50;
            info.channelInfo.dipoleLengthNegative = 50;
            m.channels.insert(c, info);
            m.recordingIds.insert(c, "R1");
        }
    }
};

} // namespace exporttest
