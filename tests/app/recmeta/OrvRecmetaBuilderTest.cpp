/*
 * Tests for OrvRecmetaBuilder, which rewrites a receiver-written recmeta document in place into
 * the program's own form. Each test shapes a SyntheticRecording, renders its recmeta JSON and
 * passes it through the fixture's convert(), then inspects the result. The areas checked are the
 * channel map and commercial name by document version, the layout fields derived from position and
 * electrode entries, sensor detection, nearest-city zone lookup, and statistics read from a
 * folder's stats file. Scoped helpers such as Warnings and LoadedCities are created before the
 * conversion whose outcome they observe or shape.
 */
#include "RecmetaTestSupport.h"

#include "recmeta/OrvRecmetaBuilder.h"
#include "support/SyntheticRecording.h"
#include "vtlib/recording/ChannelMap.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace recmetatest;

namespace {

// Fixture recording with the standard MT channels and panel 6, which the channel-map test loads on
// its own to build its expectation. E1's second length is set to 48.5 so the negative electrode
// distance can be told apart from the positive one.
class Builder : public ::testing::Test {
protected:
    Builder() {
        rec.addStandardMTChannels();
        rec.channel("E1").length2 = 48.5;
        rec.panelId = 6;
    }
    // Converts the receiver document to Qt JSON and lets the builder edit that copy during
    // construction. The temporary builder is then discarded and the edited copy is returned. The
    // folder is passed through unchanged; only the statistics test supplies one.
    QJsonObject convert(const nlohmann::json& receiverDocument, const QString& folder = QString()) {
        QJsonObject doc = toQt(receiverDocument);
        OrvRecmetaBuilder(folder, doc);
        return doc;
    }
    static QJsonObject layoutOf(const QJsonObject& doc) { return doc.value("layout").toObject(); }
    // Returns the first chans entry whose tag matches, or an empty object when none does, so a
    // missing entry fails the later comparisons instead of crashing.
    static QJsonObject entry(const QJsonObject& doc, const QString& tag) {
        for (const QJsonValue& v : doc.value("chconfig").toObject().value("chans").toArray())
            if (v.toObject().value("tag").toString() == tag)
                return v.toObject();
        return {};
    }

    ProgramVersion program;
    orvtest::TempDir tmp{"orv_builder"};
    // Declared after tmp because members initialise in declaration order and the recording needs
    // tmp's path.
    orvtest::SyntheticRecording rec{tmp.path()};
};

} // namespace

// Versions 3 and 4 always get a channel map rebuilt from the panel, whether or not the receiver
// wrote one. Version 5 and later keep exactly what the receiver wrote. The commercial name is
// filled in up to version 5 and is absent from version 6 on.
TEST_F(Builder, ChannelMapAndCommercialNameOnlyForOldVersions) {
    ChannelMap panel;
    ASSERT_TRUE(panel.loadFromPanelID(6));
    // Expected mapping: every tag of panel 6 with its index, in the panel's tag order.
    QJsonArray panelMapping;
    for (const std::string& tag : panel.getChannelTagList())
        panelMapping.append(QJsonObject{{"tag", qs(tag)}, {"idx", panel[tag]}});
    ASSERT_FALSE(panelMapping.isEmpty());

    struct Case {
        int version;
        bool writeMap;
        bool mapBuilt;
        bool named;
    } cases[] = {{3, false, true, true}, {4, true, true, true}, {5, false, false, true},
                 {5, true, false, true}, {6, false, false, false}, {14, true, false, false}};
    for (const Case& c : cases) {
        rec.recmetaVersion = c.version;
        rec.writeChannelMap = c.writeMap;
        // Snapshot of the unconverted document, compared whenever no map should be built.
        const QJsonObject before = toQt(rec.recmetaJson());
        const QJsonObject doc = convert(rec.recmetaJson());
        SCOPED_TRACE(c.version);
        if (c.mapBuilt) {
            EXPECT_EQ(doc.value("channel_map").toObject(),
                      (QJsonObject{{"mapping", panelMapping}, {"version", 1}, {"receiver_model", "ZMK03"}}));
        } else {
            EXPECT_EQ(doc.value("channel_map"), before.value("channel_map"));
        }
        if (c.named)
            EXPECT_EQ(doc.value("receiver_commercial_name").toString(), qs(orvtest::receiverCommercialName("ZMK03")));
        else
            EXPECT_FALSE(doc.contains("receiver_commercial_name"));
    }
}

// Model QQQ99 has no row in the receiver table, so the receiver's own commercial name survives and
// a warning naming the model is expected.
TEST_F(Builder, ReceiverModelWithoutATableRowKeepsItsCommercialName) {
    rec.recmetaVersion = 5;
    rec.receiverModel = "QQQ99";
    rec.recmetaExtra = {{"receiver_commercial_name", "Field unit"}};
    // Created before the conversion so it sees any warning raised during it.
    Warnings warnings;
    const QJsonObject doc = convert(rec.recmetaJson());
    EXPECT_EQ(doc.value("receiver_commercial_name").toString(), "Field unit");
    EXPECT_TRUE(warnings.contains("QQQ99"));
}

// The erased gps_alt leaves no elev, and the receiver's elecFilterType 3 is reset to 0. Electrode
// distances come from length1 (50) and length2 (48.5), resistances from the entries' pot values,
// and every channel entry gains polInv false.
TEST_F(Builder, LayoutTakesPositionElectrodesAndMarks) {
    rec.recmetaVersion = 14;
    rec.editRecmeta = [](nlohmann::json& j) {
        j["timing"].erase("gps_alt");
        j["layout"]["elecFilterType"] = 3;
        j["layout"]["timezone"] = "Europe/Oslo";
        j["layout"]["country"] = "NO";
    };
    const QJsonObject doc = convert(rec.recmetaJson());
    const QJsonObject layout = layoutOf(doc);
    EXPECT_DOUBLE_EQ(layout.value("lat").toDouble(), 49.2611);
    EXPECT_DOUBLE_EQ(layout.value("lon").toDouble(), -123.2531);
    EXPECT_FALSE(layout.contains("elev"));
    EXPECT_EQ(layout.value("elecFilterType"), QJsonValue(0));
    EXPECT_EQ(layout.value("isOrvantaFormat"), QJsonValue(true));
    EXPECT_EQ(doc.value("orvanta_version").toString(), "v2.56.1.3");
    // Without a loaded city list the receiver's zone and country stay.
    EXPECT_EQ(layout.value("timezone").toString(), "Europe/Oslo");
    EXPECT_EQ(layout.value("country").toString(), "NO");
    EXPECT_FALSE(layout.contains("closest_city"));

    EXPECT_EQ(layout.value("Pot_Dist_E1_Pos"), QJsonValue(50.0));
    EXPECT_EQ(layout.value("Pot_Dist_E1_Neg"), QJsonValue(48.5));
    EXPECT_EQ(layout.value("Measured_Pot_Resist_E1_Pos"), QJsonValue(1200.0));
    EXPECT_EQ(layout.value("Measured_Pot_Resist_E2_Neg"), QJsonValue(1300.0));
    EXPECT_EQ(layout.value("H2_Type"), QJsonValue(1));
    EXPECT_EQ(layout.value("H2_Type_Name"), QJsonValue("ZKCR-20"));
    EXPECT_EQ(layout.value("H2_Serial"), QJsonValue(1003));
    for (const char* tag : {"E1", "E2", "H1", "H2", "H3"})
        EXPECT_EQ(entry(doc, tag).value("polInv"), QJsonValue(false)) << tag;
}

// With pot_p and pot_n erased, both resistances read as 0.0. A length1 given as the string "50"
// still reads as the number 50.
TEST_F(Builder, ElectrodeValuesMissingFromTheEntryReadAsZero) {
    rec.recmetaVersion = 14;
    rec.editRecmeta = [](nlohmann::json& j) {
        auto& e1 = j["chconfig"]["chans"][0];
        e1.erase("pot_p");
        e1.erase("pot_n");
        e1["length1"] = "50";
    };
    const QJsonObject layout = layoutOf(convert(rec.recmetaJson()));
    EXPECT_EQ(layout.value("Pot_Dist_E1_Pos"), QJsonValue(50.0));
    EXPECT_EQ(layout.value("Measured_Pot_Resist_E1_Pos"), QJsonValue(0.0));
    EXPECT_EQ(layout.value("Measured_Pot_Resist_E1_Neg"), QJsonValue(0.0));
}

// H1 is configured as type 7, KCR-170. A recognised digital model (WQS06-B) replaces the entry's
// type and name. An empty or unrecognised digital model leaves them, and the analogue string
// becomes the detected name. A detection equal to the configuration changes nothing.
// type_configured and the layout's H1 fields keep the configured sensor in every row.
TEST_F(Builder, DetectedDigitalSensorReplacesTheEntrysSensorButNotTheLayouts) {
    struct Case {
        const char* digital;
        const char* analog;
        QJsonValue type;
        QString name;
        QString detected;
    } cases[] = {
        {"WQS06-B", "present", 14, "KCR-145", "KCR-145"},       // a digital sensor other than configured
        {"", "Not Present", 7, "KCR-170", "Not Present"},       // nothing on the input
        {"ZZZ-1", "Coil X", 7, "KCR-170", "Coil X"},            // unknown model: analogue name, not digital
        {"WQS04", "present", 7, "KCR-170", "KCR-170"},          // detected equals configured
    };
    for (const Case& c : cases) {
        rec.recmetaVersion = 14;
        rec.channel("H1").sensorType = 7;
        rec.channel("H1").sensorTypeName = "KCR-170";
        rec.channel("H1").chansExtra = {{"model_detected_digital", c.digital}, {"model_detected_analog", c.analog}};
        const QJsonObject doc = convert(rec.recmetaJson());
        const QJsonObject h1 = entry(doc, "H1");
        SCOPED_TRACE(c.digital);
        EXPECT_EQ(h1.value("type"), c.type);
        EXPECT_EQ(h1.value("type_name").toString(), c.name);
        EXPECT_EQ(h1.value("type_name_detected").toString(), c.detected);
        EXPECT_EQ(h1.value("type_configured"), QJsonValue(7));
        EXPECT_EQ(layoutOf(doc).value("H1_Type"), QJsonValue(7));
        EXPECT_EQ(layoutOf(doc).value("H1_Type_Name"), QJsonValue("KCR-170"));
    }
}

// Giving E2 the kind "e" makes the builder leave its entry untouched apart from an added polInv
// false, and no E2 distance reaches the layout.
TEST_F(Builder, EntryOfAnotherKindGetsOnlyPolarity) {
    rec.recmetaVersion = 14;
    rec.channel("E2").ty = "e";
    const nlohmann::json receiver = rec.recmetaJson();
    const QJsonObject doc = convert(receiver);
    // Expected entry: the receiver's second chans entry, which is E2, plus polInv.
    QJsonObject expected = toQt(receiver["chconfig"]["chans"][1]);
    expected.insert("polInv", false);
    EXPECT_EQ(entry(doc, "E2"), expected);
    EXPECT_FALSE(layoutOf(doc).contains("Pot_Dist_E2_Pos"));
}

// Two passes. First at the recording's default position, where the zone falls back to UTC with no
// country or city. Then beside two cities listed at identical coordinates.
TEST_F(Builder, NearestCityGivesZoneCountryAndName) {
    const LoadedCities cities({{"Far", 10.0, 10.0, "XX", "Africa/Lagos"},
                               {"Squamish", 49.70, -123.15, "CA", "America/Vancouver"},
                               {"Twin", 49.70, -123.15, "CA", "America/Edmonton"},
                               {"Nowhere", 49.30, -123.20, "ZZ", "Not/AZone"}});
    rec.recmetaVersion = 14;
    const QJsonObject layout = layoutOf(convert(rec.recmetaJson()));
    // Receiver at 49.2611 N -123.2531: "Nowhere" is nearest but its zone is unknown.
    EXPECT_EQ(layout.value("timezone").toString(), "UTC");
    EXPECT_FALSE(layout.contains("country"));
    EXPECT_FALSE(layout.contains("closest_city"));

    // Squamish and Twin share coordinates, so their distances tie exactly.
    rec.latitude = 49.69;
    rec.longitude = -123.151;
    const QJsonObject near = layoutOf(convert(rec.recmetaJson()));
    EXPECT_EQ(near.value("timezone").toString(), "America/Vancouver"); // the tie goes to the first
    EXPECT_EQ(near.value("country").toString(), "CA");
    EXPECT_EQ(near.value("closest_city").toString(), "Squamish");
}

// Worked numbers: South is 1 degree of latitude away, about 111 km. East is 4 degrees of longitude
// at 80 N, about 4 × 111 × cos 80° ≈ 77 km. So East is nearer even though its degree offset is
// larger.
TEST_F(Builder, NearestCityByGreatCircleNotByDegrees) {
    // At 80 N a degree of longitude is far shorter than a degree of latitude.
    const LoadedCities cities({{"South", 79.0, 0.0, "AA", "Europe/Oslo"}, {"East", 80.0, 4.0, "BB", "Europe/Berlin"}});
    rec.recmetaVersion = 14;
    rec.latitude = 80.0;
    rec.longitude = 0.0;
    EXPECT_EQ(layoutOf(convert(rec.recmetaJson())).value("closest_city").toString(), "East");
}

// gps_min and gps_max become the satellite counts 6 and 11 of the two intervals, replacing the
// receiver's gps_min of 1. temperature_min is the -3 of the first interval. Against an empty
// folder, the receiver's values stay and no gps_max appears.
TEST_F(Builder, StatisticsComeFromTheFoldersStatsFile) {
    rec.recmetaVersion = 14;
    rec.recmetaExtra = {{"gps_min", 1}, {"temperature_max", 44.0}};
    orvtest::SyntheticStats stats;
    stats.intervals.resize(2);
    stats.intervals[0].status.satellites = 6;
    stats.intervals[1].status.satellites = 11;
    stats.intervals[0].status.temperature = -3;
    rec.stats = stats;
    rec.writeRecmetaFile(); // makes the folder
    rec.writeStatsFile();
    const QJsonObject doc = convert(rec.recmetaJson(), qs(rec.folderPath()));
    EXPECT_EQ(doc.value("gps_min"), QJsonValue(6));
    EXPECT_EQ(doc.value("gps_max"), QJsonValue(11));
    EXPECT_EQ(doc.value("temperature_min"), QJsonValue(-3.0));
    EXPECT_EQ(doc.value("temperature_max"), QJsonValue(44.0)); // not in the file: kept

    const QJsonObject without = convert(rec.recmetaJson(), qs(tmp.subdir("empty")));
    EXPECT_EQ(without.value("gps_min"), QJsonValue(1));
    EXPECT_FALSE(without.contains("gps_max"));
}
