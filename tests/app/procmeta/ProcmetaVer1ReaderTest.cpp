// Reading version-1 processing metadata: primary, magnetic and reference recordings with a
// layout of tags and the calibration names.
#include "RecordingDocs.h"
#include "WarningLog.h"

#include "common/ChannelDataCols.h"
#include "procmeta/ProcmetaData.h"
#include "procmeta/ProcmetaVer1Reader.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <functional>

using procmetatest::RecordingDoc;

namespace {

// The destructor frees the recording rows the reader stored.
struct ReadSite {
    ProcmetaData data;
    ~ReadSite() { qDeleteAll(data.recordingItems); }
};

// Both primary channels get arms of 30 and 45, so Ex and Ey each read a dipole of 75.
RecordingDoc primaryDoc() {
    RecordingDoc a;
    a.instid = "3001";
    a.timezone = "America/Vancouver";
    a.channels = {{0, "E1"}, {1, "E2"}};
    a.editChannel = [](orvtest::SyntheticChannel& ch) {
        ch.length1 = 30.0;
        ch.length2 = 45.0;
    };
    return a;
}

RecordingDoc magneticDoc() {
    RecordingDoc b;
    b.instid = "3002";
    b.channels = {{2, "H1"}, {3, "H2"}, {4, "H3"}};
    return b;
}

RecordingDoc referenceDoc() {
    RecordingDoc r;
    r.instid = "3003";
    // The reference recording has its own start and tags E1, E2, H1 and H2; the layout maps Rx and
    // Ry to H1 and H2 in it.
    r.start = 1600000300;
    r.channels = {{0, "E1"}, {1, "E2"}, {2, "H1"}, {3, "H2"}};
    return r;
}

// Builds a full version-1 site. It embeds primary, magnetic and reference recordings, a layout
// mapping each component to a tag with one azimuth per group, and calibration names per group and
// component.
QJsonObject baseDocument() {
    return QJsonObject{
        {"version", 1},
        {"processed_site_name", "Old Mill"},
        {"uuid", "{old}"},
        {"status", "approved"},
        {"notes", "windy"},
        {"time_zone", "UTC"},
        {"start", 1600001000},
        {"stop", 1600002000},
        {"time_zone_offset", 0},
        {"hasRemote", true},
        {"process_type", 0},
        {"comb_filter", 50},
        {"reference_type", "magnetic"},
        {"HzType", 2},
        {"time_elapsed", 77},
        {"robust_quality_threshold", 0.3},
        {"robust_max_rejection_ratio", 0.5},
        {"primary", primaryDoc().json()},
        {"magnetic", magneticDoc().json()},
        {"reference", referenceDoc().json()},
        {"layout", QJsonObject{{"Ex", "E1"}, {"Ey", "E2"}, {"Hx", "H1"}, {"Hy", "H2"}, {"Hz", "H3"}, {"Rx", "H1"},
                               {"Ry", "H2"}, {"e_azimuth", 10.0}, {"h_azimuth", 20.0}, {"r_azimuth", 30.0}}},
        {"calibration", QJsonObject{{"pri_rxcal", "p.rxcal"}, {"mag_rxcal", "m.rxcal"}, {"ref_rxcal", "r.rxcal"},
                                    {"Ex_scal", "ex.scal"}, {"Ey_scal", "ey.scal"}, {"Hx_scal", "hx.scal"},
                                    {"Hy_scal", "hy.scal"}, {"Hz_scal", "hz.scal"}, {"Rx_scal", "rx.scal"},
                                    {"Ry_scal", "ry.scal"}, {"Ex_scal_serial", 5}, {"Ey_scal_serial", 6}}}};
}

void setLayout(QJsonObject& doc, const char* key, const QJsonValue& value) {
    // The layout object is copied out, edited and put back, since `value()` returns a copy; an
    // `Undefined` value removes the key.
    QJsonObject layout = doc.value("layout").toObject();
    if (value.isUndefined())
        layout.remove(key);
    else
        layout.insert(key, value);
    doc.insert("layout", layout);
}

QString rowTag(const ChannelProcessInfo& info) {
    return info.channelItem ? info.channelItem->data(ChannelDataCols::ChanTag, Qt::DisplayRole).toString() : QString();
}

QString rowRecording(const ProcmetaData& d, ProcessingComponents c) {
    const ChannelProcessInfo info = d.channels.value(c);
    // Finds the recording ID whose row is the parent of the channel row, by reverse lookup in
    // `recordingItems`; the result is empty when there is no channel row.
    return info.channelItem ? d.recordingItems.key(static_cast<RecordingDataItem*>(info.channelItem->parent()))
                            : QString();
}

bool warned(const QStringList& log, const char* text) {
    // True when any message contains `text` as a substring.
    return !log.filter(text).isEmpty();
}

} // namespace

TEST(ProcmetaVer1ReaderTest, ReadsAWholeSite) {
    ReadSite site;
    ProcmetaData& d = site.data;
    ProcmetaVer1Reader(d, baseDocument());
    const QString a = primaryDoc().id(), b = magneticDoc().id(), r = referenceDoc().id();

    EXPECT_FALSE(d.loadFailed);
    EXPECT_EQ(d.version, 1);
    EXPECT_FALSE(d.fromLegacyFormat);
    EXPECT_EQ(d.processedSiteName, "Old Mill");
    EXPECT_EQ(d.status, "approved");
    EXPECT_EQ(d.notes, "windy");
    // The document has "time_zone", so the site is not in local time.
    EXPECT_EQ(d.localTime, 0);
    // The duration is stop minus start: 1600002000 − 1600001000 = 1000.
    EXPECT_EQ(d.duration, 1000);
    EXPECT_EQ(d.timeElapsed, 77);
    EXPECT_EQ(d.combFilter, 50);
    EXPECT_EQ(d.referenceType, REFERENCE_MAGNETIC);
    // A quality threshold of 0.3, above 0, turns robust processing on.
    EXPECT_TRUE(d.robustEnabled);
    EXPECT_FLOAT_EQ(d.robustMaxRejectionRatio, 0.5f);
    EXPECT_TRUE(d.calibrationUsed);
    EXPECT_EQ(d.exScalSerial, 5);
    EXPECT_EQ(d.eyScalSerial, 6);
    EXPECT_EQ(d.hzType, HZ_MAGNETIC_STATION);
    // The zone id is the primary recording's own zone.
    EXPECT_EQ(d.timeZone.id(), "America/Vancouver");
    EXPECT_EQ(d.recordingItems.keys(), (QStringList{a, b, r}));

    struct Expect {
        ProcessingComponents c;
        QString rec, tag, scal, rxcal;
        double azimuth, dipole;
    };
    // Each group takes its receiver cal and azimuth: primary gives p.rxcal and 10, magnetic gives
    // m.rxcal and 20, and reference gives r.rxcal and 30. Rx and Ry use the reference recording's
    // H1 and H2. Only the electric channels have a dipole, 30 + 45 = 75.
    const Expect expected[] = {{Ex, a, "E1", "ex.scal", "p.rxcal", 10, 75}, {Ey, a, "E2", "ey.scal", "p.rxcal", 10, 75},
                               {Hx, b, "H1", "hx.scal", "m.rxcal", 20, 0},  {Hy, b, "H2", "hy.scal", "m.rxcal", 20, 0},
                               {Hz, b, "H3", "hz.scal", "m.rxcal", 20, 0},  {Rx, r, "H1", "rx.scal", "r.rxcal", 30, 0},
                               {Ry, r, "H2", "ry.scal", "r.rxcal", 30, 0}};
    ASSERT_EQ(d.channels.size(), 7);
    for (const Expect& e : expected) {
        SCOPED_TRACE(int(e.c));
        const ChannelProcessInfo info = d.channels.value(e.c);
        EXPECT_EQ(d.recordingIds.value(e.c), e.rec);
        EXPECT_EQ(info.recordingId, e.rec);
        EXPECT_EQ(info.channelInfo.tag, e.tag);
        EXPECT_EQ(rowTag(info), e.tag);
        EXPECT_EQ(rowRecording(d, e.c), e.rec);
        EXPECT_EQ(info.sensorCalFile, e.scal);
        EXPECT_EQ(info.receiverCalFile, e.rxcal);
        EXPECT_DOUBLE_EQ(info.azimuth, e.azimuth);
        EXPECT_DOUBLE_EQ(info.dipoleLength, e.dipole);
    }
}

TEST(ProcmetaVer1ReaderTest, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> edit;
        std::function<void(const ProcmetaData&, const QStringList&)> check;
    };
    const QString a = primaryDoc().id(), b = magneticDoc().id();
    const Case cases[] = {
        {"no version", [](QJsonObject& j) { j.remove("version"); },
         [](const ProcmetaData& d, const QStringList&) {
             // A missing version reads as 0, but the site is still read with all 7 channels.
             EXPECT_EQ(d.version, 0);
             EXPECT_EQ(d.channels.size(), 7);
         }},
        {"version 3 is refused", [](QJsonObject& j) { j.insert("version", 3); },
         [](const ProcmetaData& d, const QStringList& log) {
             // Version 3 is refused with a single message. Nothing is filled, and `loadFailed`
             // stays true.
             EXPECT_EQ(log, QStringList{"Trying to load an invalid ProcMetaJson"});
             EXPECT_TRUE(d.loadFailed);
             EXPECT_TRUE(d.jsonObj.isEmpty());
             EXPECT_TRUE(d.channels.isEmpty());
             EXPECT_TRUE(d.recordingItems.isEmpty());
             EXPECT_EQ(d.processedSiteName, "");
         }},
        {"no time_zone is local", [](QJsonObject& j) { j.remove("time_zone"); },
         [](const ProcmetaData& d, const QStringList&) { EXPECT_EQ(d.localTime, 1); }},
        {"offset 0 never warns", [](QJsonObject&) {},
         [](const ProcmetaData&, const QStringList& log) { EXPECT_FALSE(warned(log, "miss matching")); }},
        {"matching offset", [](QJsonObject& j) { j.insert("time_zone_offset", -25200); },
         [](const ProcmetaData& d, const QStringList& log) {
             // Here −25200 matches the offset taken from the primary recording, so no warning is
             // given. In the base document the stored 0 is exempt from the check.
             EXPECT_EQ(d.timeZoneOffset, -25200);
             EXPECT_FALSE(warned(log, "miss matching"));
         }},
        {"mismatching offset", [](QJsonObject& j) { j.insert("time_zone_offset", 3600); },
         [](const ProcmetaData& d, const QStringList& log) {
             EXPECT_EQ(d.timeZoneOffset, 3600);
             // The stored 3600 is kept, and the warning prints the primary recording's −25200
             // beside it.
             EXPECT_TRUE(warned(log, "Warning: Timezone offset miss matching primary site \"Old Mill\" -25200 3600"))
                 << log.join('\n').toStdString();
         }},
        {"no HzType, no Hz", [](QJsonObject& j) {
             // With no HzType and no Hz in the layout, the type is `HZ_NONE` and no Hz record is
             // made.
             j.remove("HzType");
             setLayout(j, "Hz", QJsonValue::Undefined);
         },
         [](const ProcmetaData& d, const QStringList&) {
             EXPECT_EQ(d.hzType, HZ_NONE);
             EXPECT_FALSE(d.channels.contains(Hz));
         }},
        {"no HzType, Hz equal to Hy", [](QJsonObject& j) {
             j.remove("HzType");
             // An Hz tag equal to Hy's is also treated as no Hz.
             setLayout(j, "Hz", "H2");
         },
         [](const ProcmetaData& d, const QStringList&) {
             EXPECT_EQ(d.hzType, HZ_NONE);
             EXPECT_FALSE(d.channels.contains(Hz));
         }},
        {"no HzType, one station", [](QJsonObject& j) {
             // One recording serves as both primary and magnetic, so the type becomes
             // `HZ_PRIMARY_STATION`. The two keys share one row, and the Hx row belongs to the
             // primary recording's ID.
             RecordingDoc one = primaryDoc();
             one.channels = {{0, "E1"}, {1, "E2"}, {2, "H1"}, {3, "H2"}, {4, "H3"}};
             j.remove("HzType");
             j.insert("primary", one.json());
             j.insert("magnetic", one.json());
         },
         [a](const ProcmetaData& d, const QStringList&) {
             EXPECT_EQ(d.hzType, HZ_PRIMARY_STATION);
             // The document's own HzType reads 0: the record comes from the magnetic map.
             EXPECT_EQ(d.channels.value(Hz).receiverCalFile, "m.rxcal");
             EXPECT_EQ(rowTag(d.channels.value(Hz)), "H3");
             EXPECT_EQ(d.recordingItems.size(), 2);
             EXPECT_EQ(rowRecording(d, Hx), a);
         }},
        {"HzType 1 from the primary recording", [](QJsonObject& j) {
             // HzType 1 takes Hz from the primary recording, with its ID, p.rxcal and hz.scal.
             RecordingDoc withHz = primaryDoc();
             withHz.channels = {{0, "E1"}, {1, "E2"}, {4, "H3"}};
             j.insert("HzType", 1);
             j.insert("primary", withHz.json());
         },
         [a](const ProcmetaData& d, const QStringList&) {
             const ChannelProcessInfo hz = d.channels.value(Hz);
             EXPECT_EQ(hz.recordingId, a);
             EXPECT_EQ(hz.receiverCalFile, "p.rxcal");
             EXPECT_EQ(hz.sensorCalFile, "hz.scal");
             EXPECT_EQ(rowRecording(d, Hz), a);
         }},
        {"HzType 1, tag not in the primary recording", [](QJsonObject& j) { j.insert("HzType", 1); },
         [](const ProcmetaData& d, const QStringList&) { EXPECT_FALSE(d.channels.contains(Hz)); }},
        {"parallel takes Hz whatever HzType says", [](QJsonObject& j) {
             // Process type 1 takes Hz from the magnetic recording even though HzType says 0, and
             // calibration stays in use.
             j.insert("process_type", 1);
             j.insert("HzType", 0);
         },
         [b](const ProcmetaData& d, const QStringList&) {
             EXPECT_EQ(rowRecording(d, Hz), b);
             EXPECT_EQ(rowTag(d.channels.value(Hz)), "H3");
             EXPECT_TRUE(d.calibrationUsed);
         }},
        {"white noise", [](QJsonObject& j) { j.insert("process_type", 2); },
         [](const ProcmetaData& d, const QStringList&) {
             // White noise reads both electric dipoles as 100 and turns calibration off, as does a
             // negative process type.
             EXPECT_DOUBLE_EQ(d.channels.value(Ex).dipoleLength, 100.0);
             EXPECT_DOUBLE_EQ(d.channels.value(Ey).dipoleLength, 100.0);
             EXPECT_FALSE(d.calibrationUsed);
         }},
        {"negative process type", [](QJsonObject& j) { j.insert("process_type", -1); },
         [](const ProcmetaData& d, const QStringList&) { EXPECT_FALSE(d.calibrationUsed); }},
        {"no remote", [](QJsonObject& j) { j.insert("hasRemote", false); },
         [](const ProcmetaData& d, const QStringList&) {
             // Without a remote, no Rx or Ry record is made.
             EXPECT_FALSE(d.channels.contains(Rx));
             EXPECT_FALSE(d.channels.contains(Ry));
         }},
        {"layout tag missing from the recording", [](QJsonObject& j) { setLayout(j, "Hy", "H9"); },
         [](const ProcmetaData& d, const QStringList&) {
             // Tag H9 is absent, so Hy has a record but no channel row, and its sensor reads
             // "Unknown".
             ASSERT_TRUE(d.channels.contains(Hy));
             EXPECT_EQ(d.channels.value(Hy).channelItem, nullptr);
             EXPECT_EQ(d.channels.value(Hy).channelInfo.sensorName, "Unknown");
         }},
        {"no reference recording", [](QJsonObject& j) { j.remove("reference"); },
         [](const ProcmetaData& d, const QStringList& log) {
             // Removing the reference recording gives two parse warnings and leaves the two other
             // rows.
             EXPECT_EQ(log.filter("could not parse json for site").size(), 2);
             EXPECT_EQ(d.recordingItems.size(), 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh document, record and log, so no state carries over between
        // cases.
        QJsonObject doc = baseDocument();
        c.edit(doc);
        ReadSite site;
        WarningLog log;
        ProcmetaVer1Reader(site.data, doc);
        c.check(site.data, log.messages);
    }
}

TEST(ProcmetaVer1ReaderTest, NoRecordingLeavesTheSiteWithoutChannels) {
    QJsonObject doc = baseDocument();
    for (const char* key : {"primary", "magnetic", "reference"})
        doc.remove(key);
    ReadSite site;
    WarningLog log;
    ProcmetaVer1Reader(site.data, doc);
    const ProcmetaData& d = site.data;
    // With no recording at all, the scalars are still read and the load does not fail.
    EXPECT_FALSE(d.loadFailed);
    EXPECT_EQ(d.processedSiteName, "Old Mill");
    EXPECT_EQ(d.uuid, "{old}");
    EXPECT_EQ(d.combFilter, 50);
    // HzType 2 is kept as the magnetic station even though no channel is made.
    EXPECT_EQ(d.hzType, HZ_MAGNETIC_STATION);
    EXPECT_TRUE(d.channels.isEmpty());
    EXPECT_TRUE(d.recordingItems.isEmpty());
    // Exactly one warning says no recording could be loaded, naming the site and its braced uuid.
    EXPECT_EQ(log.messages.filter("No recording could be loaded").size(), 1);
    EXPECT_EQ(log.messages.filter("No recording could be loaded").first(),
              "No recording could be loaded from the processing metadata of site Old Mill {{old}}; it gets no "
              "channel records");
}
