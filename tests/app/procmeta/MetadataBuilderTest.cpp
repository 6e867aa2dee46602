// The version-3 metadata document a new site gets from its processing parameters.
#include "common/ProcParams.h"
#include "procmeta/MetadataBuilder.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a non-empty channel record. The azimuth is in radians, and the document below shows it in
// degrees.
ChanParams chan(const char* rec, const char* tag, double azimuthRad, const char* scal = "", const char* rxcal = "") {
    ChanParams c;
    c.empty = false;
    c.recordingId = rec;
    c.tag = tag;
    c.azimuth = azimuthRad;
    c.sensorCalFile = scal;
    c.rxCalFile = rxcal;
    return c;
}

// Builds a remote, orthogonal site with a magnetic reference. Ey is inserted empty so the builder
// must skip it. Recording B_2 is inserted before A_1 so that ordering by ID can be seen.
ProcParams params() {
    ProcParams p;
    p.programVersion = "3.1.0";
    p.siteName = "Ridge 4";
    p.hasRemote = true;
    p.processType = PROCESS_ORTHOGONAL;
    p.hzType = HZ_MAGNETIC_STATION;
    p.referenceType = REFERENCE_MAGNETIC;
    p.startTime = 1600000000;
    p.stopTime = 1600003600;
    p.localTime = 1;
    p.utcOffset = -21600;
    p.combFilter = 60;
    p.uuid = "{0f0e-site}";
    p.timeElapsed = 95;
    p.calibrationUsed = true;
    p.exScalSerial = 11;
    p.eyScalSerial = 12;
    // Inserted out of order: the document lists channels by component.
    p.channels.insert(Hx, chan("B_2", "H1", 0.5235987755982988, "/cal/sensors/KCR-70_0123.scal", "C:\\cal\\rx 44.rxcal"));
    p.channels.insert(Ex, chan("A_1", "E1", 0.0, "", "/cal/rx 44.rxcal"));
    // An empty `ChanParams` gives no entry in "channels", yet its component still holds label slot
    // 1.
    p.channels.insert(Ey, ChanParams()); // still empty: skipped
    p.recordings.insert("B_2", QJsonObject{{"instid", "B"}, {"layout", QJsonObject{{"lat", 1.0}}}});
    p.recordings.insert("A_1", QJsonObject{{"instid", "A"},
                                           {"layout", QJsonObject{{"lat", 45.5}, {"lon", -75.25}, {"elev", 310.0}}}});
    return p;
}

} // namespace

// `processDateTime` comes from the clock, so it is bracketed between the time before building and
// the time after. It and "channels" are taken out of the object so the rest can be compared as a
// whole.
TEST(MetadataBuilderTest, BuildsTheVersion3Document) {
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const MetadataBuilder b(params());
    QJsonObject json = b.getJson();

    const qint64 created = json.take("processDateTime").toVariant().toLongLong();
    EXPECT_GE(created, before);
    EXPECT_LE(created, QDateTime::currentSecsSinceEpoch());

    QJsonArray channels = json.take("channels").toArray();
    ASSERT_EQ(channels.size(), 2);
    // Ex comes first and Hx second, although Hx was inserted first, so entries follow component
    // order.
    QJsonObject hx = channels.at(1).toObject();
    // The conversion of π/6 to degrees may not be exactly 30, so the azimuth is compared within
    // 1e-12. It is then removed so that `hx` can be compared exactly.
    EXPECT_NEAR(hx.take("azimuth").toDouble(), 30.0, 1e-12);
    // The empty scal stays empty, and "/cal/rx 44.rxcal" keeps only its file name, space included.
    // `label_id` 0 is Ex's component index; Hx below gets 2, leaving 1 to the skipped Ey.
    EXPECT_EQ(channels.at(0).toObject(), (QJsonObject{{"rec_id", "A_1"}, {"tag", "E1"}, {"scal", ""},
                                                      {"rxcal", "rx 44.rxcal"}, {"azimuth", 0.0}, {"label_id", 0}}));
    // The backslash path reduces to the same "rx 44.rxcal" as the slash path, so both separators
    // are cut.
    EXPECT_EQ(hx, (QJsonObject{{"rec_id", "B_2"}, {"tag", "H1"}, {"scal", "KCR-70_0123.scal"},
                               {"rxcal", "rx 44.rxcal"}, {"label_id", 2}}));

    // Every remaining key is listed, including each recording object stored under its own ID
    // exactly as it was passed in.
    const QJsonObject expected{
        {"comb_filter", 60},
        {"hasRemote", true},
        {"processed_site_name", "Ridge 4"},
        {"process_type", 0},
        {"reference_type", "magnetic"},
        {"start", 1600000000},
        {"stop", 1600003600},
        {"processOrvantaVersion", "3.1.0"},
        {"status", "Unapproved"},
        {"time_elapsed", 95},
        {"time_zone", "local_time"},
        {"time_zone_offset", -21600},
        {"uuid", "{0f0e-site}"},
        {"version", 3},
        {"notes", ""},
        {"HzType", 2},
        {"calibration_used", true},
        {"Ex_scal_serial", 11},
        {"Ey_scal_serial", 12},
        {"A_1", params().recordings.value("A_1")},
        {"B_2", params().recordings.value("B_2")},
    };
    // On failure the whole document is printed, so the differing key can be found.
    EXPECT_EQ(json, expected) << QJsonDocument(json).toJson().toStdString();

    // The record itself: location from the first recording in ID order.
    EXPECT_FALSE(b.loadFailed);
    // The location comes from A_1 because "A_1" sorts before "B_2", even though B_2 was inserted
    // first and has its own latitude.
    EXPECT_EQ(b.version, 3);
    EXPECT_DOUBLE_EQ(b.location.latitude(), 45.5);
    EXPECT_DOUBLE_EQ(b.location.longitude(), -75.25);
    EXPECT_DOUBLE_EQ(b.location.altitude(), 310.0);
    EXPECT_EQ(b.combFilter, 60);
}

// The document writes comb 50 or 60 as given and anything else, including -1 and 7, as 0.
// Reference value 1 is written "magnetic" and both 0 and 2 are written "electric". A default
// `ProcParams` gives "UTC" and an empty channel array.
TEST(MetadataBuilderTest, CombAndReferenceSpellings) {
    struct Case {
        qint8 comb;
        int reference;
        int combKey;
        QString referenceKey;
    };
    const Case cases[] = {{-1, 0, 0, "electric"}, {50, 1, 50, "magnetic"}, {60, 2, 60, "electric"}, {7, 0, 0, "electric"}};
    for (const Case& c : cases) {
        ProcParams p;
        p.combFilter = c.comb;
        p.referenceType = ReferenceType(c.reference);
        const MetadataBuilder b(p);
        EXPECT_EQ(b.getJson().value("comb_filter").toInt(), c.combKey);
        EXPECT_EQ(b.getJson().value("reference_type").toString(), c.referenceKey);
        EXPECT_EQ(b.getJson().value("time_zone").toString(), "UTC");
        EXPECT_TRUE(b.getJson().value("channels").toArray().isEmpty());
        // The record keeps the raw comb value, even 7, while the document's key reads 0.
        EXPECT_EQ(b.combFilter, c.comb); // the record keeps -1 for none
    }
}
