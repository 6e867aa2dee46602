/*
 * Checks how ChannelMap builds its list of index:tag entries from a built-in panel ID, a receiver
 * type or recording metadata. The metadata path falls back to the "panelid" panel when there is no
 * "channel_map". Otherwise each "mapping" element is joined with its "chconfig" channel to set the
 * on flag and the expected and fitted boards. The lookups, tag validation and the pruning of
 * entries against a recording folder are checked on the maps these loaders build.
 */
#include "support/SyntheticRecording.h"

#include "vtlib/recording/ChannelMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// "index:tag" of every entry, in map order.
std::vector<std::string> listing(const ChannelMap& map) {
    std::vector<std::string> out;
    // Entries come out in the map's own order, not sorted by index, so the panel tables below fix
    // that order too.
    for (const ChanMapData& e : map.getEntries())
        out.push_back(std::to_string(e.index) + ":" + e.tag);
    return out;
}

using Listing = std::vector<std::string>;
// Slots a panel does not wire carry the tag "N/A"; they still count as entries and appear in the
// listing.
const Listing PANEL_1 = {"0:E1", "1:E2", "2:H1", "3:H2", "4:H3", "5:N/A", "6:N/A", "7:N/A"};
const Listing PANEL_2 = {"0:E1", "7:E2", "4:H4", "5:H5", "6:H6", "3:H1", "2:H2", "1:H3"};
const Listing PANEL_4 = {"3:E1", "2:E2", "1:E3", "0:E4", "7:E5", "6:H1", "5:H2", "4:H3"};
const Listing PANEL_6 = {"2:H1", "1:E1", "0:H2", "4:E2", "3:H3", "5:N/A", "6:N/A", "7:N/A"};

TEST(ChannelMap, BuiltInPanels) {
    // Indexed by panel ID, so slot 0 is unused. IDs 2, 3, 8, 9 and 14 share one layout, 4, 5, 10
    // and 11 another, and 6, 7, 12 and 13 a third.
    const Listing* expected[15] = {nullptr,  &PANEL_1, &PANEL_2, &PANEL_2, &PANEL_4,
                                   &PANEL_4, &PANEL_6, &PANEL_6, &PANEL_2, &PANEL_2,
                                   &PANEL_4, &PANEL_4, &PANEL_6, &PANEL_6, &PANEL_2};
    for (int panel = 1; panel <= 14; ++panel) {
        ChannelMap map;
        EXPECT_TRUE(map.loadFromPanelID(panel));
        EXPECT_EQ(listing(map), *expected[panel]) << "panel " << panel;
        for (const ChanMapData& e : map.getEntries()) {
            EXPECT_TRUE(e.on);
            // Built-in panels carry no board information, so every entry is on and has empty
            // hardware and model strings.
            EXPECT_TRUE(e.hardware.empty() && e.model.empty());
        }
    }
    for (int panel : {0, 15, -1}) {
        ChannelMap map;
        // Panel 1 is loaded first so the test shows that a rejected ID clears the previous entries
        // rather than keeping them.
        map.loadFromPanelID(1);
        EXPECT_FALSE(map.loadFromPanelID(panel));
        EXPECT_TRUE(map.getEntries().empty()) << panel;
    }
}

TEST(ChannelMap, DefaultPanelOfReceiverTypes) {
    const struct {
        ReceiverTypes type;
        const Listing* expected;
    } cases[] = {{RECEIVER_KVR4E, &PANEL_1}, {RECEIVER_KVR4M, &PANEL_6}, {RECEIVER_KVR6E, &PANEL_2},
                 {RECEIVER_ZNL6E, &PANEL_4}, {RECEIVER_ZNL6, &PANEL_4},  {RECEIVER_KVR6, &PANEL_2}};
    for (const auto& c : cases) {
        ChannelMap map;
        EXPECT_TRUE(map.loadFromReceiverType(c.type));
        EXPECT_EQ(listing(map), *c.expected) << c.type;
    }
    // Unlike a bad panel ID, an unsupported receiver type returns false without touching the map,
    // so the panel 6 entries remain.
    for (ReceiverTypes type : {RECEIVER_KVR4N, RECEIVER_JEX1, RECEIVER_UNKNOWN}) {
        ChannelMap map;
        map.loadFromPanelID(6);
        EXPECT_FALSE(map.loadFromReceiverType(type));
        EXPECT_EQ(listing(map), PANEL_6) << type; // unchanged
    }
}

TEST(ChannelMap, MetadataWithoutMapUsesThePanel) {
    ChannelMap map;
    EXPECT_TRUE(map.loadFromJson(json{{"panelid", 6}}));
    EXPECT_EQ(listing(map), PANEL_6);
    EXPECT_EQ(map.getVersion(), 1);
    // The tag list skips the "N/A" slots, leaving five tags in map order.
    EXPECT_EQ(map.getChannelTagList(), (std::vector<std::string>{"H1", "E1", "H2", "E2", "H3"}));
    EXPECT_EQ(map.getNumChans(CHANNEL_TYPE_ELECTRIC), 2);
    EXPECT_EQ(map.getNumChans(CHANNEL_TYPE_MAGNETIC), 3);
    EXPECT_EQ(map.getNumChans(CHANNEL_TYPE_CURRENT), 0);
    // Indexing by number returns the tag at that channel index, and an index with no entry gives
    // an empty string. Indexing by tag returns the index, or -1 when the tag is absent.
    EXPECT_EQ(map[4], "E2");
    EXPECT_EQ(map[9], "");
    EXPECT_EQ(map["H3"], 3);
    EXPECT_EQ(map["H9"], -1);
    // getData for an unknown tag returns a default entry: index 0 and an empty tag.
    EXPECT_EQ(map.getData("H9").index, 0);
    EXPECT_TRUE(map.getData("H9").tag.empty());
    EXPECT_FALSE(map.loadFromJson(json())); // null leaves the map as it was
    EXPECT_EQ(listing(map), PANEL_6);
    // An unknown panel ID in metadata is still accepted, but it leaves no entries.
    EXPECT_TRUE(map.loadFromJson(json{{"panelid", 99}}));
    EXPECT_TRUE(map.getEntries().empty());
}

// Builds metadata in which E1 expects the model "KBX06 - B" (with spaces) and is fitted with hw.
// H1 always matches. When version is 0, the "version" key is left out.
json recordingWithMap(int version, const std::string& hw, int on) {
    json chans =
        json::array({{{"tag", "E1"}, {"hw", hw}, {"on", on}}, {{"tag", "H1"}, {"hw", "KBX06-B"}, {"on", 1}}});
    json mapping = json::array({{{"idx", 0}, {"tag", "E1"}, {"model", "KBX06 - B"}},
                                {{"idx", 5}, {"tag", "H1"}, {"model", "KBX06-B"}}});
    json map = {{"mapping", mapping}};
    if (version)
        map["version"] = version;
    return {{"channel_map", map}, {"chconfig", {{"chans", chans}}}, {"panelid", 6}};
}

TEST(ChannelMap, MappingAndBoardMismatch) {
    const struct {
        int version;
        const char* hw;
        int on;
        bool mismatch;
    } cases[] = {
        {2, "KBX06-B", 1, false},                           // spaces of the expected model do not count
        {2, "KBX06-C", 1, true},  {2, "KBX06-C", 0, false}, // a channel that is off never mismatches
        {1, "KBX06-C", 1, false},                           // nor does anything in a version-1 map
        {0, "KBX06-C", 1, false},                           // no "version": 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.hw);
        ChannelMap map;
        ASSERT_TRUE(map.loadFromJson(recordingWithMap(c.version, c.hw, c.on)));
        EXPECT_EQ(listing(map), (Listing{"0:E1", "5:H1"}));
        EXPECT_EQ(map.getVersion(), c.version ? c.version : 1);
        EXPECT_EQ(map.getData("E1").on, c.on != 0);
        // The model is kept only from version 2 on, with its spaces removed, which is why "KBX06 -
        // B" compares equal to the fitted "KBX06-B".
        EXPECT_EQ(map.getData("E1").model, c.version >= 2 ? "KBX06-B" : "");
        EXPECT_EQ(map.channelBoardMismatch(), c.mismatch);
        EXPECT_EQ(map.channelBoardMismatch(CHANNEL_TYPE_ELECTRIC), c.mismatch);
        EXPECT_EQ(map.channelBoardMismatch(std::string("E1")), c.mismatch);
        // H1's board always matches, so the magnetic query stays false in every case.
        EXPECT_FALSE(map.channelBoardMismatch(CHANNEL_TYPE_MAGNETIC));
    }
    // a mapping element without a configuration entry is off; a boolean "on" reads as 0
    json doc = recordingWithMap(2, "KBX06-B", 1);
    doc["channel_map"]["mapping"].push_back({{"idx", 7}, {"tag", "C1"}});
    // Setting "on" to the JSON boolean true makes H1 read as off, so only a numeric 1 turns a
    // channel on.
    doc["chconfig"]["chans"][1]["on"] = true;
    ChannelMap map;
    map.loadFromJson(doc);
    EXPECT_FALSE(map.getData("C1").on);
    EXPECT_FALSE(map.getData("H1").on);
    // getChanObject finds a "chconfig" channel by tag and returns null for a tag that is not
    // there.
    EXPECT_EQ(ChannelMap::getChanObject(doc, "H1")["hw"], "KBX06-B");
    EXPECT_TRUE(ChannelMap::getChanObject(doc, "H7").is_null());
}

TEST(ChannelMap, ValidTags) {
    for (const char* tag : {"E1", "H3", "C1"})
        EXPECT_TRUE(ChannelMap::validateTag(tag)) << tag;
    // Rejected in turn: the placeholder tag, a lower-case letter, two digits, a missing digit, an
    // empty string and a letter outside E, H and C.
    for (const char* tag : {"N/A", "h1", "E10", "E", "", "X1"})
        EXPECT_FALSE(ChannelMap::validateTag(tag)) << tag;
}

TEST(ChannelMap, RemoveDisabledChannelsKeepsThoseWithFolders) {
    orvtest::TempDir tmp;
    orvtest::SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 1;
    rec.addChannel(0, "E1");
    rec.addChannel(3, "H2");
    // The recording has channel folders only for indices 0 and 3, so only those two of panel 1's
    // eight entries survive.
    const std::string folder = rec.write();

    ChannelMap map;
    map.loadFromPanelID(1);
    map.removeDisabledChannels(folder);
    Listing kept = listing(map);
    std::sort(kept.begin(), kept.end()); // in the order the folders are listed
    EXPECT_EQ(kept, (Listing{"0:E1", "3:H2"}));

    ChannelMap unchanged;
    unchanged.loadFromPanelID(1);
    testing::internal::CaptureStdout();
    // Pointed at a folder without a recording, the method only prints the message and leaves all
    // panel 1 entries in place.
    unchanged.removeDisabledChannels(tmp.subdir("empty"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Invalid K712 recording path in ChannelMap::removeDisabledChannels"),
              std::string::npos);
    EXPECT_EQ(listing(unchanged), PANEL_1);
}

} // namespace
