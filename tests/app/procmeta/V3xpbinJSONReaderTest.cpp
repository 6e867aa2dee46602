// Converting the metadata block of the oldest cross-power files into a site record and a
// version-1 document, which the version-1 reader then opens.
#include "RecordingDocs.h"
#include "WarningLog.h"

#include "common/ChannelDataCols.h"
#include "procmeta/ProcmetaData.h"
#include "procmeta/ProcmetaVer1Reader.h"
#include "procmeta/V3xpbinJSONReader.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "vtlib/base/SensorType.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Deletes the recording items the reader puts into data.recordingItems with qDeleteAll when it
// goes out of scope, so each test or case frees its own.
struct ReadSite {
    ProcmetaData data;
    ~ReadSite() { qDeleteAll(data.recordingItems); }
};

// The three IDs share one time part and differ only before the underscore; the reader takes that
// part as the instrument id (4001, 4002, 4003).
const QString kPrimary = "4001_2020-09-13-122640";
const QString kMagnetic = "4002_2020-09-13-122640";
const QString kRemote = "4003_2020-09-13-122640";

// Commercial name of a row of sensorArray. The tests expect a sensor given by this name to come
// back with sensorTypeIndex equal to the row.
QString sensorName(int row) {
    return QString::fromLatin1(sensorArray[row].commercialName);
}

// Baseline block: Ex names the primary recording and Hx and Hz a separate magnetic one. There is
// no RHx or REx, so there is no remote, and the reference is electric. The remote_* layouts take
// effect only when a case adds RHx.
QJsonObject block() {
    return QJsonObject{
        {"title", "Legacy 7"},
        {"notes", "old notes"},
        {"status", "approved"},
        {"uuid", "{leg}"},
        {"start", 1600001000},
        {"stop", 1600002000},
        {"comb_filter", 60},
        {"reference", "electric"},
        {"process_type", 0},
        {"robust_quality_threshold", 0.4},
        {"robust_max_rejection_ratio", 0.7},
        {"Ex", kPrimary},
        {"Hx", kMagnetic},
        {"Hz", kMagnetic},
        {"e_panelid", 2},
        {"h_panelid", 2},
        {"r_panelid", 2},
        {"magGroup_local", "H1H2H3"},
        {"layout_local_e",
         QJsonObject{{"lat", 51.5}, {"lon", -114.25}, {"elev", 1100.0}, {"timezone", "America/Vancouver"},
                     {"AC_X", 1.5}, {"DC_X", 2.5}, {"E_Azimuth", 12.0}, {"Station_Name", "L7"}}},
        {"local_ExEy_layout",
         QJsonObject{{"Ex", "E1"}, {"Ey", "E2"}, {"Measured_Pot_Resist_N", "1100.5"}, {"Measured_Pot_Resist_S", "1150"},
                     {"Measured_Pot_Resist_E", "900"}, {"Measured_Pot_Resist_W", "950"}, {"Pot_Dist_N", "25"},
                     {"Pot_Dist_S", "26"}, {"Pot_Dist_E", "30"}, {"Pot_Dist_W", "31"}}},
        {"layout_local_h", QJsonObject{{"H1_Type_Name", sensorName(3)}, {"H2_Type_Name", sensorName(3)},
                                       {"H3_Type_Name", sensorName(5)}, {"H1_Azimuth", 7.0}, {"Station_Name", "L7h"}}},
        {"remote_h", QJsonObject{{"Station_Name", "remote h"}, {"H1_Azimuth", 3.0}}},
        {"remote_e", QJsonObject{{"Station_Name", "remote e"}}},
        {"remote_ExEy_layout", QJsonObject{{"Ex", "E3"}, {"Ey", "E4"}}},
        {"magGroup_remote", "H4H5H6"},
    };
}

// Tags of chconfig.chans in array order; any missing level yields an empty list.
QStringList chansTags(const QJsonObject& recording) {
    QStringList tags;
    for (const QJsonValue& c : recording.value("chconfig").toObject().value("chans").toArray())
        tags << c.toObject().value("tag").toString();
    return tags;
}

// Empty when the channel has no linked channel item.
QString rowTag(const ChannelProcessInfo& info) {
    return info.channelItem ? info.channelItem->data(ChannelDataCols::ChanTag, Qt::DisplayRole).toString() : QString();
}

} // namespace

TEST(V3xpbinJSONReaderTest, ConvertsABlock) {
    ReadSite site;
    ProcmetaData& d = site.data;
    WarningLog log;
    // The reader does all its work in its constructor and fills d; the temporary object itself is
    // discarded.
    V3xpbinJSONReader(d, block());

    EXPECT_EQ(d.version, 1);
    EXPECT_FALSE(d.loadFailed);
    EXPECT_TRUE(d.fromLegacyFormat);
    EXPECT_EQ(d.processedSiteName, "Legacy 7");
    EXPECT_EQ(d.status, "approved");
    EXPECT_EQ(d.uuid, "{leg}");
    // 1600002000 - 1600001000 = 1000 seconds.
    EXPECT_EQ(d.duration, 1000);
    EXPECT_EQ(d.timeZone.id(), "America/Vancouver");
    EXPECT_EQ(d.timeZoneName, "America/Vancouver");
    EXPECT_EQ(d.combFilter, 60);
    EXPECT_EQ(d.referenceType, REFERENCE_ELECTRIC);
    EXPECT_TRUE(d.robustEnabled);
    EXPECT_DOUBLE_EQ(d.location.latitude(), 51.5);
    EXPECT_FALSE(d.hasRemote);
    // Hz names the magnetic recording, not the primary; see SingleStationKeepsItsMagneticChannels
    // for HZ_PRIMARY_STATION and the "no Hz" case for HZ_NONE.
    EXPECT_EQ(d.hzType, HZ_MAGNETIC_STATION);
    EXPECT_TRUE(d.isSupportedProcess);
    EXPECT_TRUE(d.calibrationUsed);
    // Hx and Hz name the same recording, and it appears only once among the keys.
    EXPECT_EQ(d.recordingItems.keys(), (QStringList{kPrimary, kMagnetic}));

    const ChannelInfo ex = d.channels.value(Ex).channelInfo;
    EXPECT_EQ(ex.tag, "E1");
    EXPECT_EQ(ex.instrumentId, "4001");
    EXPECT_DOUBLE_EQ(ex.acPotential, 1.5);
    EXPECT_DOUBLE_EQ(ex.dcPotential, 2.5);
    // Text values are parsed as numbers. N gives Ex's positive resistance, S its negative dipole
    // length (26), and E gives Ey's positive dipole length (30).
    EXPECT_DOUBLE_EQ(ex.positiveResistance, 1100.5);
    EXPECT_DOUBLE_EQ(ex.dipoleLengthNegative, 26.0);
    EXPECT_DOUBLE_EQ(d.channels.value(Ey).channelInfo.dipoleLengthPositive, 30.0);
    EXPECT_DOUBLE_EQ(d.channels.value(Ex).azimuth, 12.0);
    EXPECT_EQ(d.channels.value(Ex).recordingId, kPrimary);
    const ChannelInfo hz = d.channels.value(Hz).channelInfo;
    EXPECT_EQ(hz.tag, "H3");
    EXPECT_EQ(hz.instrumentId, "4002");
    // The sensor index is found from the H3_Type_Name text, which is sensorName(5).
    EXPECT_EQ(hz.sensorTypeIndex, 5);
    EXPECT_EQ(hz.sensorName, sensorName(5));
    EXPECT_DOUBLE_EQ(d.channels.value(Hx).azimuth, 7.0); // the H1 group's own azimuth
    EXPECT_EQ(d.recordingIds.value(Hz), kMagnetic);
    // No remote, electric reference: the primary recording and its tags.
    EXPECT_EQ(d.channels.value(Rx).channelInfo.tag, "E1");
    EXPECT_EQ(d.channels.value(Ry).channelInfo.tag, "E2");
    EXPECT_EQ(d.recordingIds.value(Rx), kPrimary);
    EXPECT_DOUBLE_EQ(d.channels.value(Rx).azimuth, 12.0);

    const QJsonObject& j = d.jsonObj;
    // One tag per component plus three azimuths; r_azimuth repeats e_azimuth (12) because the
    // reference here is the local electric pair.
    EXPECT_EQ(j.value("layout").toObject(),
              (QJsonObject{{"Ex", "E1"}, {"Ey", "E2"}, {"Hx", "H1"}, {"Hy", "H2"}, {"Hz", "H3"}, {"Rx", "E1"},
                           {"Ry", "E2"}, {"e_azimuth", 12.0}, {"h_azimuth", 7.0}, {"r_azimuth", 12.0}}));
    EXPECT_EQ(j.value("comb_filter").toInt(), 60);
    EXPECT_EQ(j.value("reference_type").toString(), "electric");
    EXPECT_EQ(j.value("start").toInt(), 1600001000);
    // The HzType written for a magnetic-station Hz in this case.
    EXPECT_EQ(j.value("HzType").toInt(), 2);
    // The block carries no processing time, so none is written.
    EXPECT_FALSE(j.contains("processDateTime"));
    EXPECT_EQ(chansTags(j.value("magnetic").toObject()), (QStringList{"H1", "H2", "H3"}));
    // With no remote and an electric reference, the reference sub-document is the primary one.
    EXPECT_EQ(j.value("reference").toObject(), j.value("primary").toObject());
}

// Each case edits a fresh copy of block(), runs the reader, and passes the data and the logged
// messages to its check. The fixed keys of the rebuilt document are then checked for every case.
TEST(V3xpbinJSONReaderTest, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> edit;
        std::function<void(const ProcmetaData&, const QStringList&)> check;
    };
    // The layout of one role's sub-document; empty when the role or its layout is absent.
    auto layoutOf = [](const ProcmetaData& d, const char* role) {
        return d.jsonObj.value(role).toObject().value("layout").toObject();
    };
    const Case cases[] = {
        {"no top-level timezone", [](QJsonObject& j) { j.insert("time_zone_offset", 3600); },
         [](const ProcmetaData& d, const QStringList& log) {
             // With time_zone_offset but no timezone key, the reader falls back to GPS, and the
             // offset is reset to 0 without a warning.
             EXPECT_EQ(d.localTime, 0);
             EXPECT_EQ(d.localTimeText, "GPS");
             EXPECT_EQ(d.timeZoneOffset, 0);
             EXPECT_TRUE(log.filter("miss matching").isEmpty());
         }},
        {"timezone in another case is UTC", [](QJsonObject& j) {
             j.insert("timezone", "local time");
             j.insert("time_zone_offset", -25200);
         },
         [](const ProcmetaData& d, const QStringList& log) {
             // The timezone text is matched by case, so "local time" does not select local time,
             // yet the offset -25200 is still kept.
             EXPECT_EQ(d.localTime, 0);
             EXPECT_EQ(d.timeZoneOffset, -25200);
             EXPECT_TRUE(log.filter("miss matching").isEmpty());
         }},
        {"local time, offset 0 still compared", [](QJsonObject& j) {
             j.insert("timezone", "Local Time");
             j.insert("time_zone_offset", 0);
         },
         [](const ProcmetaData& d, const QStringList& log) {
             EXPECT_EQ(d.localTime, 1);
             EXPECT_EQ(d.localTimeText, "Local Time");
             // An exact "Local Time" turns local time on. Its offset 0 is still compared with the
             // primary site's -25200 rather than skipped, and the warning lists both values.
             EXPECT_EQ(log.filter("Warning: Timezone offset miss matching primary site -25200 0").size(), 1)
                 << log.join('\n').toStdString();
         }},
        {"RHx before REx", [](QJsonObject& j) {
             j.insert("RHx", kRemote);
             j.insert("REx", "4009_2020-09-13-122640");
         },
         [&layoutOf](const ProcmetaData& d, const QStringList&) {
             // The remote comes from RHx (instrument 4003), not from REx (4009). The reference
             // layout is remote_h and, as the reference is electric, the tags come from
             // remote_ExEy_layout.
             EXPECT_TRUE(d.hasRemote);
             EXPECT_EQ(d.recordingIds.value(Rx), kRemote);
             EXPECT_EQ(d.channels.value(Rx).channelInfo.instrumentId, "4003");
             EXPECT_EQ(layoutOf(d, "reference").value("Station_Name").toString(), "remote h");
             EXPECT_EQ(d.channels.value(Rx).channelInfo.tag, "E3"); // electric reference: the remote E tags
         }},
        {"magnetic remote group", [](QJsonObject& j) {
             j.insert("RHx", kRemote);
             j.insert("reference", "magnetic");
         },
         [](const ProcmetaData& d, const QStringList&) {
             // With a magnetic reference, Rx and Ry take the first two tags of magGroup_remote
             // "H4H5H6".
             EXPECT_EQ(d.channels.value(Rx).channelInfo.tag, "H4");
             EXPECT_EQ(d.channels.value(Ry).channelInfo.tag, "H5");
             EXPECT_EQ(d.channels.value(Rx).channelInfo.channelType, CHANNEL_TYPE_MAGNETIC);
         }},
        {"no remote, magnetic reference", [](QJsonObject& j) { j.insert("reference", "magnetic"); },
         [&layoutOf](const ProcmetaData& d, const QStringList&) {
             // With no remote, a magnetic reference falls back to the local magnetic recording: H1
             // and H2 from kMagnetic, H1's sensor row 3, and the station name from layout_local_h.
             EXPECT_FALSE(d.hasRemote);
             EXPECT_EQ(d.recordingIds.value(Rx), kMagnetic);
             EXPECT_EQ(d.channels.value(Rx).channelInfo.tag, "H1");
             EXPECT_EQ(d.channels.value(Ry).channelInfo.tag, "H2");
             EXPECT_EQ(d.channels.value(Ry).channelInfo.instrumentId, "4002");
             EXPECT_EQ(d.channels.value(Rx).channelInfo.sensorName, sensorName(3));
             EXPECT_EQ(layoutOf(d, "reference").value("Station_Name").toString(), "L7h");
         }},
        {"no remote, electric reference", [](QJsonObject&) {},
         [&layoutOf](const ProcmetaData& d, const QStringList&) {
             // The reference is the primary recording, with E2 for Ry and the L7 station name from
             // layout_local_e.
             EXPECT_EQ(d.recordingIds.value(Ry), kPrimary);
             EXPECT_EQ(d.channels.value(Ry).channelInfo.tag, "E2");
             EXPECT_EQ(layoutOf(d, "reference").value("Station_Name").toString(), "L7");
         }},
        {"point dipoles", [](QJsonObject& j) {
             QJsonObject e = j.value("local_ExEy_layout").toObject();
             e.insert("Layout_Type", 2);
             j.insert("local_ExEy_layout", e);
         },
         [](const ProcmetaData& d, const QStringList&) {
             for (ProcessingComponents c : {Ex, Ey}) {
                 // Layout_Type 2 makes both halves of each dipole 0.5, in place of the Pot_Dist
                 // values, both in the channel info and in every chans entry of primary.
                 EXPECT_DOUBLE_EQ(d.channels.value(c).channelInfo.dipoleLengthPositive, 0.5);
                 EXPECT_DOUBLE_EQ(d.channels.value(c).channelInfo.dipoleLengthNegative, 0.5);
             }
             for (const QJsonValue& c :
                  d.jsonObj.value("primary").toObject().value("chconfig").toObject().value("chans").toArray()) {
                 EXPECT_DOUBLE_EQ(c.toObject().value("length1").toDouble(), 0.5);
                 EXPECT_DOUBLE_EQ(c.toObject().value("length2").toDouble(), 0.5);
             }
         }},
        {"resistance that is no number", [](QJsonObject& j) {
             QJsonObject e = j.value("local_ExEy_layout").toObject();
             e.insert("Measured_Pot_Resist_N", "high");
             j.insert("local_ExEy_layout", e);
         },
         [](const ProcmetaData& d, const QStringList&) {
             // A resistance that does not parse reads as 0.
             EXPECT_DOUBLE_EQ(d.channels.value(Ex).channelInfo.positiveResistance, 0.0);
         }},
        {"electrodes from the electric layout", [](QJsonObject& j) {
             j.remove("local_ExEy_layout");
             QJsonObject e = j.value("layout_local_e").toObject();
             e.insert("Pot_Dist_N", "40");
             j.insert("layout_local_e", e);
         },
         [](const ProcmetaData& d, const QStringList&) {
             // Without local_ExEy_layout, the distances are read from layout_local_e instead, so
             // Pot_Dist_N 40 becomes Ex's positive length.
             EXPECT_DOUBLE_EQ(d.channels.value(Ex).channelInfo.dipoleLengthPositive, 40.0);
             EXPECT_EQ(d.channels.value(Ex).channelInfo.tag, ""); // tags come only from local_ExEy_layout
         }},
        {"ID without underscore", [](QJsonObject& j) { j.insert("Hx", "4002"); },
         [](const ProcmetaData& d, const QStringList&) {
             // An ID with no underscore is used whole as the instrument id.
             EXPECT_EQ(d.channels.value(Hx).channelInfo.instrumentId, "4002");
         }},
        {"supported when absent", [](QJsonObject&) {},
         [](const ProcmetaData& d, const QStringList&) { EXPECT_TRUE(d.isSupportedProcess); }},
        {"supported when null", [](QJsonObject& j) { j.insert("isSupportedProcess", QJsonValue::Null); },
         [](const ProcmetaData& d, const QStringList&) { EXPECT_TRUE(d.isSupportedProcess); }},
        {"unsupported", [](QJsonObject& j) { j.insert("isSupportedProcess", false); },
         [](const ProcmetaData& d, const QStringList&) { EXPECT_FALSE(d.isSupportedProcess); }},
        {"supported as text", [](QJsonObject& j) { j.insert("isSupportedProcess", "yes"); },
         [](const ProcmetaData& d, const QStringList&) { EXPECT_FALSE(d.isSupportedProcess); }},
        {"white noise", [](QJsonObject& j) { j.insert("process_type", 2); },
         [](const ProcmetaData& d, const QStringList&) { EXPECT_FALSE(d.calibrationUsed); }},
        {"manual group without Hz", [](QJsonObject& j) {
             j.insert("magGroup_local", "ManualHChannels");
             j.insert("manualMagGroup_local", QJsonObject{{"Hx", "H2"}, {"Hy", "H1"}});
         },
         [](const ProcmetaData& d, const QStringList&) {
             // The manual group maps Hx to H2 and Hy to H1. It names no Hz, and Hz then reads as
             // H1.
             EXPECT_EQ(d.channels.value(Hx).channelInfo.tag, "H2");
             EXPECT_EQ(d.channels.value(Hz).channelInfo.tag, "H1");
             EXPECT_DOUBLE_EQ(d.channels.value(Hx).azimuth, 0.0); // no group azimuth
         }},
        {"no Hz", [](QJsonObject& j) { j.insert("Hz", ""); },
         [](const ProcmetaData& d, const QStringList&) {
             // An empty Hz gives HZ_NONE. Hz then takes the H2 tag, so the magnetic chans list
             // holds H2 twice.
             EXPECT_EQ(d.hzType, HZ_NONE);
             EXPECT_EQ(d.channels.value(Hz).channelInfo.tag, "H2");
             EXPECT_EQ(chansTags(d.jsonObj.value("magnetic").toObject()), (QStringList{"H1", "H2", "H2"}));
         }},
        {"empty block", [](QJsonObject& j) { j = QJsonObject(); },
         [](const ProcmetaData& d, const QStringList& log) {
             // Even from an empty block, all seven component entries exist, each with the sensor
             // "Unknown". The name is empty, the time zone is invalid, and the failure to load
             // recmeta is logged.
             EXPECT_EQ(d.channels.size(), 7);
             EXPECT_EQ(d.processedSiteName, "");
             EXPECT_FALSE(d.timeZone.isValid());
             EXPECT_EQ(d.channels.value(Hx).channelInfo.sensorName, "Unknown");
             EXPECT_FALSE(log.filter("cannot load recmeta from PSiteV3").isEmpty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject doc = block();
        c.edit(doc);
        ReadSite site;
        WarningLog log;
        V3xpbinJSONReader(site.data, doc);
        c.check(site.data, log.messages);
        // Whatever the block holds, the rebuilt document's fixed keys.
        const QJsonObject& j = site.data.jsonObj;
        // The fixed keys: version 1, the legacy flag, blank electric scaling entries, and primary,
        // magnetic and reference present as objects.
        EXPECT_EQ(j.value("version").toInt(), 1);
        EXPECT_EQ(j.value("fromLegacyFormat").toBool(), true);
        const QJsonObject cal = j.value("calibration").toObject();
        EXPECT_EQ(cal.value("Ex_scal_serial"), QJsonValue(0));
        EXPECT_EQ(cal.value("Ey_scal_serial"), QJsonValue(0));
        EXPECT_EQ(cal.value("Ex_scal"), QJsonValue(""));
        EXPECT_EQ(cal.value("Ey_scal"), QJsonValue(""));
        for (const char* key : {"primary", "magnetic", "reference"})
            EXPECT_TRUE(j.value(key).isObject()) << key;
    }
}

TEST(V3xpbinJSONReaderTest, SingleStationKeepsItsMagneticChannels) {
    QJsonObject doc = block();
    // Ex, Hx and Hz all name kPrimary, so one recording carries both the E and the H channels.
    doc.insert("Hx", kPrimary); // one recording holds E and H
    doc.insert("Hz", kPrimary);
    ReadSite converted;
    V3xpbinJSONReader(converted.data, doc);
    ProcmetaData& c = converted.data;
    EXPECT_EQ(c.hzType, HZ_PRIMARY_STATION);
    // Only one recording row is made for the shared ID.
    ASSERT_EQ(c.recordingItems.keys(), QStringList{kPrimary});
    RecordingDataItem* row = c.recordingItems.value(kPrimary);
    QStringList rowTags;
    // Rows flagged as missing metadata are skipped; only rows that carry metadata give tags.
    for (int i = 0; i < row->childCount(); ++i)
        if (!row->child(i)->data(ChannelDataCols::ChanMetadataMissing, Qt::UserRole).toBool())
            rowTags << row->child(i)->data(ChannelDataCols::ChanTag, Qt::DisplayRole).toString();
    EXPECT_EQ(rowTags, (QStringList{"E1", "E2", "H1", "H2", "H3"}));
    EXPECT_EQ(chansTags(c.jsonObj.value("primary").toObject()), (QStringList{"E1", "E2", "H1", "H2", "H3"}));
    // With the magnetic channels in the primary recording, the magnetic sub-document equals the
    // primary one.
    EXPECT_EQ(c.jsonObj.value("magnetic"), c.jsonObj.value("primary"));

    // The rebuilt document, opened as the site is opened from then on.
    ReadSite reopened;
    // The version-1 reader is run on the document the conversion built, and each H component must
    // link to a row with the right tag and carry the right sensor name.
    ProcmetaVer1Reader(reopened.data, c.jsonObj);
    const ProcmetaData& d = reopened.data;
    EXPECT_TRUE(d.fromLegacyFormat);
    EXPECT_EQ(d.recordingItems.size(), 1);
    const struct {
        ProcessingComponents c;
        const char* tag;
        int sensor;
    } expected[] = {{Hx, "H1", 3}, {Hy, "H2", 3}, {Hz, "H3", 5}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.tag);
        const ChannelProcessInfo info = d.channels.value(e.c);
        EXPECT_EQ(rowTag(info), e.tag);
        EXPECT_EQ(info.channelInfo.sensorName, sensorName(e.sensor));
    }
    // The electric side still resolves to E1 after the reopen.
    EXPECT_EQ(rowTag(d.channels.value(Ex)), "E1");
}
