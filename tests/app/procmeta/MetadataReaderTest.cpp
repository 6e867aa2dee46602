// Reading the current processing metadata documents, alone and straight after the builder.
#include "RecordingDocs.h"
#include "WarningLog.h"

#include "common/ChannelDataCols.h"
#include "common/ProcParams.h"
#include "procmeta/MetadataBuilder.h"
#include "procmeta/MetadataReader.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "vtlib/base/SensorType.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using procmetatest::RecordingDoc;

namespace {

// Owns the rows a reader made for the record.
struct ReadSite {
    // The destructor deletes the recording rows the reader put into `data.recordingItems`; the
    // channel rows checked below are children of those rows.
    ProcmetaData data;
    ~ReadSite() { qDeleteAll(data.recordingItems); }
};

// Every channel gets the same receiver path, and the reader is expected to keep only "rx.rxcal".
ChanParams chan(const QString& rec, const char* tag, double azimuthRad, const char* scal) {
    ChanParams c;
    c.empty = false;
    c.recordingId = rec.toStdString();
    c.tag = tag;
    c.azimuth = azimuthRad;
    c.sensorCalFile = scal;
    c.rxCalFile = "/cal/rx.rxcal";
    return c;
}

// The index must be a valid row of `sensorArray`; the tests use rows 0 and 3 only.
QString sensorNameOf(int row) {
    return QString::fromLatin1(sensorArray[row].commercialName);
}

// Electric station A (E1, E2) and magnetic station B (H1, H2, H3).
RecordingDoc stationA() {
    RecordingDoc a;
    a.instid = "2001";
    a.timezone = "America/Vancouver";
    a.lat = 50.5;
    a.lon = -120.25;
    a.elev = 640.0;
    a.channels = {{0, "E1"}, {1, "E2"}};
    // E1's arms, 30 + 45, give 75 and E2's arms, 20 + 20, give 40; these are the dipole lengths
    // the reader must report.
    a.editChannel = [](orvtest::SyntheticChannel& ch) {
        ch.length1 = ch.tag == "E1" ? 30.0 : 20.0;
        ch.length2 = ch.tag == "E1" ? 45.0 : 20.0;
    };
    return a;
}

RecordingDoc stationB() {
    RecordingDoc b;
    b.instid = "2002";
    b.start = 1600000600;
    b.channels = {{2, "H1"}, {3, "H2"}, {4, "H3"}};
    b.editChannel = [](orvtest::SyntheticChannel& ch) {
        // H2's type 25 is expected to read back as sensor row 0, while type 3 reads as row 3.
        ch.sensorType = ch.tag == "H2" ? 25 : 3; // 25 is past the sensor table
        ch.sensorSerial = 1234;
    };
    return b;
}

// Builds a five-channel site from two recordings for the given process type. Ex gets an azimuth of
// π/6 rad. The recordings' own JSON is embedded under their IDs.
ProcParams siteParams(ProcessType type) {
    const RecordingDoc a = stationA(), b = stationB();
    ProcParams p;
    p.programVersion = "3.2.0";
    p.siteName = "Creek";
    p.processType = type;
    p.hzType = HZ_MAGNETIC_STATION;
    p.referenceType = REFERENCE_MAGNETIC;
    p.hasRemote = false;
    p.startTime = 1600001000;
    p.stopTime = 1600004600;
    p.localTime = 1;
    p.utcOffset = -25200;
    p.combFilter = 60;
    p.uuid = "{c0ffee}";
    p.timeElapsed = 321;
    p.calibrationUsed = true;
    p.exScalSerial = 7;
    p.eyScalSerial = 8;
    p.channels.insert(Ex, chan(a.id(), "E1", 0.5235987755982988, "/cal/e.scal"));
    p.channels.insert(Ey, chan(a.id(), "E2", 0.0, ""));
    p.channels.insert(Hx, chan(b.id(), "H1", 0.0, "/cal/h1.scal"));
    p.channels.insert(Hy, chan(b.id(), "H2", 0.0, "/cal/h2.scal"));
    p.channels.insert(Hz, chan(b.id(), "H3", 0.0, "/cal/h3.scal"));
    p.recordings.insert(a.id(), a.json());
    p.recordings.insert(b.id(), b.json());
    return p;
}

} // namespace

// Feeds the builder's JSON straight into the reader. The test then checks every scalar, the zone
// and location taken from Ex's recording, one row per recording, and each component's channel
// details.
TEST(MetadataReaderTest, ReadsBackWhatTheBuilderWrote) {
    const ProcParams p = siteParams(PROCESS_ORTHOGONAL);
    const MetadataBuilder built(p);
    ReadSite site;
    ProcmetaData& d = site.data;
    // The reader is a temporary that fills `d` while it is constructed; `d` is owned by `site` and
    // outlives it.
    MetadataReader(d, built.getJson());

    EXPECT_FALSE(d.loadFailed);
    EXPECT_FALSE(d.fromLegacyFormat);
    EXPECT_TRUE(d.isSupportedProcess);
    EXPECT_FALSE(d.multiRecording);
    EXPECT_EQ(d.jsonObj, built.getJson());
    EXPECT_EQ(d.processedSiteName, "Creek");
    EXPECT_EQ(d.uuid, "{c0ffee}");
    EXPECT_EQ(d.status, "Unapproved");
    EXPECT_EQ(d.notes, "");
    EXPECT_EQ(d.programVersion, "3.2.0");
    EXPECT_EQ(d.processType, 0);
    EXPECT_EQ(d.hzType, HZ_MAGNETIC_STATION);
    EXPECT_EQ(d.referenceType, REFERENCE_MAGNETIC);
    EXPECT_EQ(d.referenceText, "Magnetic");
    EXPECT_FALSE(d.hasRemote);
    EXPECT_EQ(d.combFilter, 60);
    EXPECT_EQ(d.combFilterText, "60 Hz");
    EXPECT_EQ(d.processStart, QDateTime::fromSecsSinceEpoch(1600001000, Qt::UTC));
    EXPECT_EQ(d.processStop, QDateTime::fromSecsSinceEpoch(1600004600, Qt::UTC));
    // The two times are compared in whole seconds, the unit the document stores.
    EXPECT_EQ(d.processDateTime.toSecsSinceEpoch(), built.processDateTime.toSecsSinceEpoch());
    // The duration is stop minus start: 1600004600 − 1600001000 = 3600.
    EXPECT_EQ(d.duration, 3600);
    EXPECT_EQ(d.timeElapsed, 321);
    EXPECT_EQ(d.version, 3);
    EXPECT_TRUE(d.calibrationUsed);
    EXPECT_EQ(d.exScalSerial, 7);
    EXPECT_EQ(d.eyScalSerial, 8);
    EXPECT_EQ(d.localTime, 1);
    EXPECT_EQ(d.localTimeText, "Local Time");
    EXPECT_EQ(d.timeZoneOffset, -25200);
    EXPECT_FALSE(d.robustEnabled);

    // Ex's recording gives the zone and the location.
    EXPECT_EQ(d.timeZone.id(), "America/Vancouver");
    EXPECT_FALSE(d.timeZoneName.isEmpty());
    EXPECT_DOUBLE_EQ(d.location.latitude(), 50.5);
    EXPECT_DOUBLE_EQ(d.location.longitude(), -120.25);
    EXPECT_DOUBLE_EQ(d.location.altitude(), 640.0);

    const QString a = stationA().id(), b = stationB().id();
    // There is one row per recording. Its channel rows are 2 for station A and 3 for station B.
    ASSERT_EQ(d.recordingItems.keys(), (QStringList{a, b}));
    EXPECT_EQ(d.recordingItems.value(a)->childCount(), 2);
    EXPECT_EQ(d.recordingItems.value(b)->childCount(), 3);

    struct Expect {
        ProcessingComponents c;
        QString rec, tag, scal;
        double dipole;
        int sensorRow;
    };
    // The electric dipoles are 75 (30 + 45) and 40 (20 + 20), and the magnetic ones are 0. H2's
    // out-of-table sensor type lands on row 0, and the other magnetic rows are 3.
    const Expect expected[] = {{Ex, a, "E1", "e.scal", 75.0, 0},  {Ey, a, "E2", "", 40.0, 0},
                               {Hx, b, "H1", "h1.scal", 0.0, 3}, {Hy, b, "H2", "h2.scal", 0.0, 0},
                               {Hz, b, "H3", "h3.scal", 0.0, 3}};
    ASSERT_EQ(d.channels.size(), 5);
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.tag.toStdString());
        const ChannelProcessInfo info = d.channels.value(e.c);
        EXPECT_EQ(d.recordingIds.value(e.c), e.rec);
        EXPECT_EQ(info.recordingId, e.rec);
        EXPECT_EQ(info.sensorCalFile, e.scal);
        EXPECT_EQ(info.receiverCalFile, "rx.rxcal");
        ASSERT_NE(info.channelItem, nullptr);
        EXPECT_EQ(info.channelItem->data(ChannelDataCols::ChanTag, Qt::DisplayRole).toString(), e.tag);
        EXPECT_EQ(info.channelItem->parent(), d.recordingItems.value(e.rec));
        EXPECT_DOUBLE_EQ(info.dipoleLength, e.dipole);
        EXPECT_EQ(info.channelInfo.tag, e.tag);
        // The instrument ID is the part of the recording ID before the first underscore.
        EXPECT_EQ(info.channelInfo.instrumentId, e.rec.section('_', 0, 0));
        EXPECT_EQ(info.channelInfo.sensorTypeIndex, e.sensorRow);
        // The branch relies on component order: Hx and every later component are magnetic.
        if (e.c >= Hx) {
            EXPECT_EQ(info.channelInfo.channelType, CHANNEL_TYPE_MAGNETIC);
            EXPECT_EQ(info.channelInfo.sensorName, sensorNameOf(e.sensorRow));
            EXPECT_EQ(info.channelInfo.sensorSerial, "1234");
        } else {
            EXPECT_EQ(info.channelInfo.channelType, CHANNEL_TYPE_ELECTRIC);
            EXPECT_DOUBLE_EQ(info.channelInfo.dipoleLengthPositive + info.channelInfo.dipoleLengthNegative, e.dipole);
            EXPECT_DOUBLE_EQ(info.channelInfo.positiveResistance, 1200.0);
        }
    }
    // The π/6 rad written by the builder reads back as 30 degrees.
    EXPECT_NEAR(d.channels.value(Ex).azimuth, 30.0, 1e-12);
}

TEST(MetadataReaderTest, ProcessKindsAndAbsentKeys) {
    {
        // White noise: electric channels are taken as 100 m whatever the recording says;
        // a parallel site with two recordings reads several.
        const MetadataBuilder built(siteParams(PROCESS_WHITE_NOISE));
        ReadSite site;
        MetadataReader(site.data, built.getJson());
        // A white-noise site reads both electric dipoles as 100, replacing the 75 and 40 that the
        // recording gives.
        EXPECT_DOUBLE_EQ(site.data.channels.value(Ex).dipoleLength, 100.0);
        EXPECT_DOUBLE_EQ(site.data.channels.value(Ey).dipoleLength, 100.0);
        EXPECT_DOUBLE_EQ(site.data.channels.value(Hx).dipoleLength, 0.0);
        EXPECT_FALSE(site.data.multiRecording);
    }
    {
        const MetadataBuilder built(siteParams(PROCESS_PARALLEL));
        ReadSite site;
        MetadataReader(site.data, built.getJson());
        EXPECT_TRUE(site.data.multiRecording);
    }
    {
        // Without "time_zone" the site is in local time; status is kept as stored.
        ReadSite site;
        site.data.status = "approved";
        // The document carries only a version and a status. There is no "time_zone", so
        // `localTime` is 1. The stored status replaces the preset "approved". The comb stays -1,
        // nothing is added, and `loadFailed` ends false.
        MetadataReader(site.data, QJsonObject{{"version", 2}, {"status", "rejected"}});
        EXPECT_EQ(site.data.localTime, 1);
        EXPECT_EQ(site.data.status, "rejected");
        EXPECT_EQ(site.data.combFilter, -1);
        EXPECT_TRUE(site.data.channels.isEmpty());
        EXPECT_TRUE(site.data.recordingItems.isEmpty());
        EXPECT_FALSE(site.data.loadFailed);
    }
}

TEST(MetadataReaderTest, RowsAreKeyedByTheChannelsRecordingId) {
    // The document embeds a recording under "A_1" whose own ID (instid, start) reads
    // differently, and names a recording "Z_9" it does not embed.
    const RecordingDoc a = stationA();
    // Builds a channel entry whose `label_id` selects the component: 0 is Ex, 1 is Ey, 2 is Hx and
    // 3 is Hy.
    auto entry = [](const char* rec, const char* tag, int label) {
        return QJsonObject{{"rec_id", rec}, {"tag", tag}, {"label_id", label}, {"azimuth", 0.0}};
    };
    const QJsonObject doc{{"version", 3},
                          {"uuid", "{k}"},
                          {"processed_site_name", "Keys"},
                          {"channels", QJsonArray{entry("A_1", "E1", 0), entry("A_1", "E2", 1), entry("Z_9", "H1", 2),
                                                  entry("A_1", "H7", 3)}},
                          {"A_1", a.json()}};
    ReadSite site;
    ProcmetaData& d = site.data;
    WarningLog log;
    MetadataReader(d, doc);

    // The only row is keyed "A_1", the ID named by the channels, not the ID the embedded JSON
    // would give itself.
    ASSERT_EQ(d.recordingItems.keys(), QStringList{"A_1"});
    RecordingDataItem* row = d.recordingItems.value("A_1");
    EXPECT_EQ(d.channels.value(Ex).channelItem->parent(), row);
    EXPECT_EQ(d.channels.value(Ey).channelItem->parent(), row);
    // E1 still gets 30 + 45 = 75 from the embedded recording, read through the "A_1" key.
    EXPECT_DOUBLE_EQ(d.channels.value(Ex).dipoleLength, 75.0);
    EXPECT_EQ(d.getRecItem(Ey), row);

    // Not embedded: no row, no channel row, no dipole, one warning naming it.
    const ChannelProcessInfo hx = d.channels.value(Hx);
    // Hx keeps its record, with `recordingId` "Z_9", but it has no channel row, a dipole of 0 and
    // the "Unknown" sensor.
    EXPECT_EQ(hx.channelItem, nullptr);
    EXPECT_DOUBLE_EQ(hx.dipoleLength, 0.0);
    EXPECT_EQ(hx.recordingId, "Z_9");
    EXPECT_EQ(hx.channelInfo.sensorName, "Unknown");
    EXPECT_FALSE(d.hasRecData(Hx));
    // Exactly one message names Z_9. The doubled braces appear because the message wraps the uuid
    // "{k}" in its own braces.
    ASSERT_EQ(log.messages.filter("Z_9").size(), 1);
    EXPECT_EQ(log.messages.filter("Z_9").first(),
              "Recording Z_9 of channel H1 is not embedded in the processing metadata of site Keys {{k}}");

    // A tag the recording lacks: no channel row either.
    EXPECT_EQ(d.channels.value(Hy).channelItem, nullptr);
    EXPECT_DOUBLE_EQ(d.channels.value(Hy).dipoleLength, 0.0);
}
