/*
 * Tests for OrvRecmetaUpgrader, which brings an older recmeta document up to version 12 in place
 * and reports through its updated flag whether the result counts as updated. The tests feed
 * documents of versions 1, 2, 11 and 12. They check the per-version conversions and the
 * corrections applied only to copies written by particular program versions (orvanta_version) or
 * receiver firmware (sw_version). They also cover the invalid-data exception and how the CSAMT
 * grid is taken from an enclosing project without touching foreign settings files.
 */
#include "RecmetaTestSupport.h"

#include "recmeta/OrvRecmetaUpgrader.h"
#include "support/SyntheticLegacyRecmeta.h"
#include "support/SyntheticRecording.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtException.h"
#include "vtlib/recording/ChannelMap.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <map>

using namespace recmetatest;

namespace {

// Model code string of a receiver-table row, used to spell the expected receiver_model.
QString modelCode(ReceiverTypes type) {
    return QString::fromLatin1(receiverArray[type].modelCode);
}

// Channel entry at position i. An index past the end gives an undefined value and so an empty
// object.
QJsonObject chan(const QJsonObject& doc, int i) {
    return doc.value("chconfig").toObject().value("chans").toArray().at(i).toObject();
}

// A version-12 document with markers for each historical fix: a typo key, a wrong receiver
// model with panel 2 and old firmware, an unknown time zone and a decimation divider.
QJsonObject historicalDocument(const QString& program) {
    // The start of 1600000000 is the base of the expected lev2_data_start of 1600000001.
    QJsonObject doc{{"version", 12},
                    {"start", 1600000000},
                    {"panelid", 2},
                    {"receiver_model", "BAD01"},
                    {"decimation", QJsonObject{{"divider_id", 1}}},
                    {"layout", QJsonObject{{"H2_type", 3}, {"timezone", "Bogus/Zone"}, {"lat", 49.3}, {"lon", -123.2},
                                           {"csamt_layout", QJsonObject{{"version", 3}}}}}};
    // A null program leaves orvanta_version out entirely; the tables write this case as QString().
    if (!program.isNull())
        doc.insert("orvanta_version", program);
    return doc;
}

class Upgrader : public ::testing::Test {
protected:
    // Runs the upgrade through construction, which changes doc in place, and returns the
    // upgrader's updated flag. A null folder leaves no recording folder to look in.
    static bool upgrade(QJsonObject& doc, const QString& folder = QString()) {
        OrvRecmetaUpgrader upgrader(folder, doc);
        return upgrader.updated;
    }
    orvtest::TempDir tmp{"orv_upgrader"};
};

} // namespace

// A version-1 MT document. After upgrading, the compass-point electrode keys vanish and
// Layout_Type drops from 2 to 1. The top-level samplingRate is gone, every entry carries
// sampleRate 24000, and tags become E1..H3, with only H2 inverted. The channel map is rebuilt from
// panel 6 without a version key. Electrode layout fields and statistics are filled in, and survey
// technique bit 4 becomes position 3.
TEST_F(Upgrader, VersionOneMTDocumentComesOutAsVersionTwelve) {
    orvtest::SyntheticRecording rec(tmp.path());
    rec.addStandardMTChannels();
    rec.panelId = 6;
    rec.receiverModel = "ZMK03";
    rec.layoutType = 2;
    rec.surveyTechnique = 4;
    rec.channel("H2").polInv = true;
    rec.channel("E1").length1 = 41.0;
    rec.editRecmeta = [](nlohmann::json& j) { orvtest::makeLegacyRecmeta(j, 1); };
    orvtest::SyntheticStats stats;
    stats.intervals.resize(2);
    stats.intervals[0].status.satellites = 4;
    stats.intervals[1].status.satellites = 10;
    stats.intervals[0].status.temperature = -2;
    stats.intervals[1].status.temperature = 31;
    rec.stats = stats;
    rec.writeRecmetaFile(); // makes the folder
    rec.writeStatsFile();
    QJsonObject doc = toQt(rec.recmetaJson());
    // Confirms that makeLegacyRecmeta produced the old shape, so the assertions below test a real
    // conversion.
    ASSERT_EQ(chan(doc, 0).value("tag").toString(), "Ex");
    ASSERT_TRUE(doc.contains("samplingRate"));

    EXPECT_TRUE(upgrade(doc, qs(rec.folderPath())));

    EXPECT_EQ(doc.value("version"), QJsonValue(12));
    const QJsonObject layout = doc.value("layout").toObject();
    for (const char* key : {"Pot_Dist_N", "Pot_Dist_S", "Pot_Dist_E", "Pot_Dist_W", "Measured_Pot_Resist_N",
                            "Measured_Pot_Resist_S", "Measured_Pot_Resist_E", "Measured_Pot_Resist_W"})
        EXPECT_FALSE(layout.contains(key)) << key;
    EXPECT_EQ(layout.value("Layout_Type"), QJsonValue(1));
    EXPECT_FALSE(doc.contains("samplingRate"));
    EXPECT_EQ(doc.value("chconfig").toObject().value("version"), QJsonValue(5));
    const char* tags[] = {"E1", "E2", "H1", "H2", "H3"};
    for (int i = 0; i < 5; ++i) {
        const QJsonObject e = chan(doc, i);
        EXPECT_EQ(e.value("tag").toString(), tags[i]);
        EXPECT_EQ(e.value("sampleRate"), QJsonValue(24000)) << tags[i];
        EXPECT_EQ(e.value("polInv"), QJsonValue(i == 3)) << tags[i];
    }
    EXPECT_EQ(chan(doc, 0).value("length1"), QJsonValue(41.0));
    EXPECT_EQ(chan(doc, 2).value("type_configured"), QJsonValue(1));

    ChannelMap panel;
    panel.loadFromPanelID(6);
    const QJsonArray mapping = doc.value("channel_map").toObject().value("mapping").toArray();
    ASSERT_EQ(mapping.size(), static_cast<int>(panel.getChannelTagList().size()));
    EXPECT_EQ(mapping.at(0).toObject().value("tag").toString(), qs(panel.getChannelTagList().front()));
    EXPECT_FALSE(doc.value("channel_map").toObject().contains("version"));
    EXPECT_EQ(doc.value("receiver_commercial_name").toString(), "KVR-4M");
    EXPECT_EQ(layout.value("Pot_Dist_E1_Pos"), QJsonValue(41.0));
    EXPECT_EQ(layout.value("Measured_Pot_Resist_E2_Neg"), QJsonValue(1300.0));
    EXPECT_EQ(doc.value("gps_min"), QJsonValue(4));
    EXPECT_EQ(doc.value("gps_max"), QJsonValue(10));
    EXPECT_EQ(doc.value("temperature_min"), QJsonValue(-2.0));
    EXPECT_EQ(doc.value("temperature_max"), QJsonValue(31.0));
    EXPECT_EQ(layout.value("elecFilterType"), QJsonValue(0));
    EXPECT_EQ(doc.value("surveyTechnique"), QJsonValue(3));
}

// Worked numbers: 4 has bit 2 set, so position 3; 8 gives 4; 0 stays 0; 3, with two bits, gives 2,
// the position of its highest bit. A missing key becomes 0, and a version-12 document keeps its
// value untouched.
TEST_F(Upgrader, SurveyTechniqueBecomesThePositionOfItsBit) {
    const std::map<int, int> cases = {{4, 3}, {2, 2}, {1, 1}, {0, 0}, {8, 4}, {3, 2}};
    for (const auto& [stored, upgraded] : cases) {
        QJsonObject doc{{"version", 11}, {"surveyTechnique", stored}};
        EXPECT_TRUE(upgrade(doc));
        EXPECT_EQ(doc.value("surveyTechnique"), QJsonValue(upgraded)) << stored;
    }
    QJsonObject absent{{"version", 11}};
    upgrade(absent);
    EXPECT_EQ(absent.value("surveyTechnique"), QJsonValue(0));
    QJsonObject current{{"version", 12}, {"surveyTechnique", 3}};
    upgrade(current);
    EXPECT_EQ(current.value("surveyTechnique"), QJsonValue(3));
}

// Case A, version 2: Layout_Type 5 is lowered to 4 and marked layoutOffsetFixed for an own copy
// from v1.8.0 or a layout of version 3. It is left alone when already marked, for v1.5.3, and for
// layout versions 4 or 5. The layout version ends as 3 unless it was 4. Case B, version 1: 3 is
// lowered to 2 only when the layout has no version, and neither version nor flag is set.
TEST_F(Upgrader, LayoutTypeOffsetIsCorrectedOnlyForTheProgramsThatWroteIt) {
    struct Case {
        int version;
        QJsonObject layout;
        QString program; // null: no "orvanta_version"
        int layoutType;
        QJsonValue layoutVersion;
        QJsonValue offsetFixed;
    } cases[] = {
        // Case A: version 2 own copies.
        {2, {{"isOrvantaFormat", true}, {"Layout_Type", 5}}, "v1.8.0", 4, 3, true},
        {2, {{"isOrvantaFormat", true}, {"Layout_Type", 5}, {"layoutOffsetFixed", true}}, "v1.8.0", 5, 3, true},
        {2, {{"isOrvantaFormat", true}, {"Layout_Type", 5}}, "v1.5.3", 5, 3, QJsonValue::Undefined},
        {2, {{"version", 3}, {"Layout_Type", 5}}, "v1.2.0", 4, 3, true},
        {2, {{"version", 4}, {"Layout_Type", 5}}, "v1.2.0", 5, 4, QJsonValue::Undefined}, // neither case
        {2, {{"isOrvantaFormat", true}, {"version", 5}, {"Layout_Type", 5}}, "v1.2.0", 5, 3, QJsonValue::Undefined},
        // Case B: version 1 receiver documents.
        {1, {{"Layout_Type", 3}}, QString(), 2, QJsonValue::Undefined, QJsonValue::Undefined},
        {1, {{"version", 4}, {"Layout_Type", 3}}, QString(), 3, 4, QJsonValue::Undefined},
    };
    for (const Case& c : cases) {
        QJsonObject doc{{"version", c.version}, {"layout", c.layout}};
        if (!c.program.isNull())
            doc.insert("orvanta_version", c.program);
        upgrade(doc);
        const QJsonObject layout = doc.value("layout").toObject();
        SCOPED_TRACE(QJsonDocument(c.layout).toJson(QJsonDocument::Compact).toStdString() + " " +
                     c.program.toStdString());
        EXPECT_EQ(layout.value("Layout_Type"), QJsonValue(c.layoutType));
        EXPECT_EQ(layout.value("version"), c.layoutVersion);
        EXPECT_EQ(layout.value("layoutOffsetFixed"), c.offsetFixed);
    }
}

// A version-2 own copy whose orvanta_version is missing, null or empty makes the upgrade throw
// VT_INVALID_DATA instead of returning.
TEST_F(Upgrader, VersionTwoOwnCopyWithoutProgramVersionIsInvalidData) {
    for (const QJsonValue& program : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null), QJsonValue("")}) {
        QJsonObject doc{{"version", 2}, {"layout", QJsonObject{{"isOrvantaFormat", true}, {"Layout_Type", 5}}}};
        if (!program.isUndefined())
            doc.insert("orvanta_version", program);
        try {
            upgrade(doc);
            ADD_FAILURE() << "no exception";
        } catch (const VtException& e) {
            EXPECT_STREQ(e.what(), "Invalid Data");
            EXPECT_EQ(e.location, "OrvRecmetaUpgrader:233");
            EXPECT_EQ(e.type, VT_INVALID_DATA);
        }
    }
}

TEST_F(Upgrader, HistoricalFixesFollowTheProgramVersionThatWroteTheCopy) {
    // The one loaded city lies near the document's 49.3, -123.2, so the city correction has a
    // candidate.
    const LoadedCities cities({{"Vancouver", 49.28, -123.12, "CA", "America/Vancouver"}});
    struct Case {
        QString program;
        bool typo, model, city, zone, level2;
    } cases[] = {
        {"v1.14.0", false, true, false, true, false},  {"v1.14.1", true, true, false, true, false},
        {"v1.20.9", true, true, false, true, false},   {"v1.21.0", false, true, false, true, false},
        {"v1.22.5", false, true, false, true, false},  {"v1.23.0", false, false, true, true, false},
        {"v1.23.0.1", false, false, true, true, true}, {"v1.23.1", false, false, false, false, true},
        {QString(), false, true, false, true, false},  {"garbage", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        QJsonObject doc = historicalDocument(c.program);
        upgrade(doc);
        const QJsonObject layout = doc.value("layout").toObject();
        SCOPED_TRACE(c.program.toStdString());
        EXPECT_EQ(layout.value("H2_Type"), c.typo ? QJsonValue(3) : QJsonValue(QJsonValue::Undefined));
        EXPECT_EQ(layout.contains("H2_type"), !c.typo);
        EXPECT_EQ(doc.value("receiver_model").toString(), c.model ? modelCode(RECEIVER_KVR6) : QString("BAD01"));
        EXPECT_EQ(layout.value("closest_city").toString(), c.city ? QString("Vancouver") : QString());
        EXPECT_EQ(layout.value("timezone").toString(),
                  c.city ? QString("America/Vancouver") : c.zone ? QString("UTC") : QString("Bogus/Zone"));
        EXPECT_EQ(doc.value("decimation").toObject().value("lev2_data_start"),
                  c.level2 ? QJsonValue(1600000001) : QJsonValue(QJsonValue::Undefined));
    }
}

// The document comes from v1.22.0, inside the range where the model is corrected. The panel gives
// the model only when sw_version is absent or older than v1.12.0 and the panel has a table row: 2
// gives KVR6 and 6 gives KVR4M. Panels 99 and 0 keep BAD01, with 99 also raising a warning that
// names it.
TEST_F(Upgrader, ReceiverModelFromThePanelOnlyForOldFirmwareAndKnownPanels) {
    struct Case {
        QJsonValue firmware;
        int panel;
        QString model;
    } cases[] = {
        {QJsonValue::Undefined, 2, modelCode(RECEIVER_KVR6)},
        {"v1.11.9", 2, modelCode(RECEIVER_KVR6)},
        {"v1.12.0", 2, "BAD01"},
        {"v1.11.9", 6, modelCode(RECEIVER_KVR4M)},
        {"v1.11.9", 99, "BAD01"}, // no row in the receiver table: left as it was
        {"v1.11.9", 0, "BAD01"},
    };
    for (const Case& c : cases) {
        QJsonObject doc = historicalDocument("v1.22.0");
        doc.insert("panelid", c.panel);
        if (!c.firmware.isUndefined())
            doc.insert("sw_version", c.firmware);
        Warnings warnings;
        upgrade(doc);
        EXPECT_EQ(doc.value("receiver_model").toString(), c.model) << c.firmware.toString().toStdString() << c.panel;
        if (c.panel == 99) {
            EXPECT_TRUE(warnings.contains("99"));
        }
    }
}

// The documents come from v1.15.0, inside the typo-correction range. A lower-case H<n>_type moves
// to H<n>_Type and overwrites a different value already there (5 becomes 3). H6 is handled like
// H2, but H7_type is left as it is.
TEST_F(Upgrader, TypoKeyMovesToTheProperKey) {
    struct Case {
        QJsonObject layout;
        QJsonObject expected;
    } cases[] = {
        {{{"H2_type", 3}, {"H2_Type", 3}}, {{"H2_Type", 3}}},
        {{{"H2_type", 3}}, {{"H2_Type", 3}}},
        {{{"H2_type", 3}, {"H2_Type", 5}, {"H6_type", 1}}, {{"H2_Type", 3}, {"H6_Type", 1}}},
        {{{"H7_type", 3}}, {{"H7_type", 3}}},
    };
    for (const Case& c : cases) {
        QJsonObject doc{{"version", 12}, {"orvanta_version", "v1.15.0"}, {"sw_version", "v1.60.0"}, {"layout", c.layout}};
        upgrade(doc);
        QJsonObject layout = doc.value("layout").toObject();
        // Dropped so that only the H keys are compared.
        layout.remove("timezone");
        EXPECT_EQ(layout, c.expected);
    }
}

// A version-12 document with a version-3 CSAMT layout reports updated false, even though
// lev2_data_start was added. One without a CSAMT layout, or with a version-2 one, reports true.
TEST_F(Upgrader, CurrentDocumentsCountAsUpdatedOnlyWithoutAFinishedCsamtLayout) {
    QJsonObject finished = historicalDocument("v1.23.1");
    EXPECT_FALSE(upgrade(finished));
    EXPECT_TRUE(finished.value("decimation").toObject().contains("lev2_data_start")); // changed, not "updated"

    QJsonObject noCsamt{{"version", 12}, {"orvanta_version", "v2.56.1.3"}, {"layout", QJsonObject()}};
    EXPECT_TRUE(upgrade(noCsamt));
    QJsonObject oldCsamt{{"version", 12}, {"orvanta_version", "v2.56.1.3"},
                         {"layout", QJsonObject{{"csamt_layout", QJsonObject{{"version", 2}}}}}};
    EXPECT_TRUE(upgrade(oldCsamt));
}

// The grid id is the first grid's id only when the folder sits inside the project directory and
// dipole_loc_ref is 2: G1, even though G2 is marked default. Every other case gives an empty id: a
// reference of 1, a missing reference (read as 0), a card folder whose parent holds a version-1
// settings file, or no folder at all. Every result gets CSAMT layout version 3.
TEST_F(Upgrader, CsamtGridComesOnlyFromTheProjectHoldingTheRecording) {
    // A project whose first grid is G1.
    const std::string project = tmp.subdir("project");
    tmp.writeText("project/.project", "");
    tmp.writeText("project/projectSettings.json",
                  R"({"version": 2, "grids": [{"id": "G1", "name": "A", "isDefault": false},
                                              {"id": "G2", "name": "B", "isDefault": true}]})");
    const QString inProject = qs(tmp.subdir("project/10128_2021-03-01-130509"));
    // A card: the parent holds a foreign settings file of version 1, which a store would rewrite.
    const std::string card = tmp.subdir("card");
    const std::string foreign = tmp.writeText("card/projectSettings.json", R"({"version": 1, "grids": [{"name": "X"}]})");
    const QString onCard = qs(tmp.subdir("card/10128_2021-03-01-130509"));

    struct Case {
        QString folder;
        QJsonValue reference;
        QJsonObject expected;
    } cases[] = {
        {inProject, 2, {{"dipole_loc_ref", 2}, {"grid_id", "G1"}, {"version", 3}}},
        {inProject, 1, {{"dipole_loc_ref", 1}, {"grid_id", ""}, {"version", 3}}},
        {inProject, QJsonValue::Undefined, {{"dipole_loc_ref", 0}, {"grid_id", ""}, {"version", 3}}},
        {onCard, 2, {{"dipole_loc_ref", 2}, {"grid_id", ""}, {"version", 3}}},
        {QString(), 2, {{"dipole_loc_ref", 2}, {"grid_id", ""}, {"version", 3}}},
    };
    // Byte snapshot of the foreign file, compared after all cases to show that nothing rewrote it.
    const QByteArray foreignBefore = fileBytes(qs(foreign));
    for (const Case& c : cases) {
        QJsonObject csamt{{"version", 2}};
        if (!c.reference.isUndefined())
            csamt.insert("dipole_loc_ref", c.reference);
        QJsonObject doc{{"version", 11}, {"layout", QJsonObject{{"csamt_layout", csamt}}}};
        EXPECT_TRUE(upgrade(doc, c.folder));
        EXPECT_EQ(doc.value("layout").toObject().value("csamt_layout").toObject(), c.expected)
            << c.folder.toStdString();
    }
    EXPECT_EQ(fileBytes(qs(foreign)), foreignBefore);
    // Two entries remain on the card: the foreign settings file and the recording subdirectory.
    EXPECT_EQ(QDir(qs(card)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2); // nothing added
}
