/*
 * Builds and queries a channel map held as an ordered list of slot entries. Loading from metadata
 * pairs each "channel_map"/"mapping" element with the first "chconfig"/"chans" element of the same
 * tag, which supplies the fitted board and the on flag. Loading from a panel id or a receiver type
 * copies one of four built-in eight-slot layouts. Lookups scan the list and return the first
 * match, and the board-mismatch checks compare against the expected model that only maps of
 * version 2 on carry.
 */
#include "vtlib/recording/ChannelMap.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/JsonRead.h"
#include "vtlib/recording/RecordingValidation.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>

using jsonread::field;

namespace {

// Boards are compared after this step, so "A B" and "AB" count as the same board.
std::string withoutSpaces(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

struct PanelSlot {
    int index;
    const char* tag;
};

// Built-in front panels: every panel has eight slots, listed in panel order.
const PanelSlot PANEL_A[8] = {{0, "E1"}, {1, "E2"},  {2, "H1"},  {3, "H2"},
                              {4, "H3"}, {5, "N/A"}, {6, "N/A"}, {7, "N/A"}};
// The index is the receiver input and the position is the panel order, so here E2 sits on input 7
// and operator["E2"] gives 7.
const PanelSlot PANEL_B[8] = {{0, "E1"}, {7, "E2"}, {4, "H4"}, {5, "H5"},
                              {6, "H6"}, {3, "H1"}, {2, "H2"}, {1, "H3"}};
const PanelSlot PANEL_C[8] = {{3, "E1"}, {2, "E2"}, {1, "E3"}, {0, "E4"},
                              {7, "E5"}, {6, "H1"}, {5, "H2"}, {4, "H3"}};
const PanelSlot PANEL_D[8] = {{2, "H1"}, {1, "E1"},  {0, "H2"},  {4, "E2"},
                              {3, "H3"}, {5, "N/A"}, {6, "N/A"}, {7, "N/A"}};

// Several panel ids share one layout; ids outside 1 to 14, 0 among them, have none.
const PanelSlot* panelLayout(int panelId) {
    switch (panelId) {
    case 1:
        return PANEL_A;
    case 2:
    case 3:
    case 8:
    case 9:
    case 14:
        return PANEL_B;
    case 4:
    case 5:
    case 10:
    case 11:
        return PANEL_C;
    case 6:
    case 7:
    case 12:
    case 13:
        return PANEL_D;
    default:
        return nullptr;
    }
}

// 0 means no default panel, and loadFromReceiverType relies on it naming no layout.
int defaultPanel(ReceiverTypes type) {
    switch (type) {
    case RECEIVER_KVR4E:
        return 1;
    case RECEIVER_KVR4M:
        return 13;
    case RECEIVER_KVR6E:
    case RECEIVER_KVR6:
        return 14;
    case RECEIVER_ZNL6E:
    case RECEIVER_ZNL6:
        return 11;
    default:
        return 0;
    }
}

// Panel slots, or the most inputs of any receiver of the table if that is more.
size_t maxChannelSlots() {
    // Starts at the eight slots of a built-in panel, so the limit is never below 8.
    size_t most = 8;
    for (const ReceiverInfo_S& row : receiverArray)
        most = std::max<size_t>(most, size_t(row.numEChannels) + row.numHChannels + row.numCChannels);
    return most;
}

} // namespace

char ChannelMap::typeLetter(ChannelType type) {
    switch (type) {
    case CHANNEL_TYPE_ELECTRIC:
        return 'E';
    case CHANNEL_TYPE_MAGNETIC:
        return 'H';
    case CHANNEL_TYPE_CURRENT:
        return 'C';
    }
    // Reached only for a value outside the enum; the callers treat '\0' as matching no entry.
    return '\0';
}

std::string ChannelMap::operator[](int index) const {
    for (const ChanMapData& entry : m_entries) {
        if (entry.index == index)
            return entry.tag;
    }
    return {};
}

int ChannelMap::operator[](const std::string& tag) const {
    for (const ChanMapData& entry : m_entries) {
        if (entry.tag == tag)
            return entry.index;
    }
    return -1;
}

ChanMapData ChannelMap::getData(int index) const {
    for (const ChanMapData& entry : m_entries) {
        if (entry.index == index)
            return entry;
    }
    return ChanMapData();
}

ChanMapData ChannelMap::getData(const std::string& tag) const {
    for (const ChanMapData& entry : m_entries) {
        if (entry.tag == tag)
            return entry;
    }
    return ChanMapData();
}

// Returns a copy of the element, or null when "chans" is missing, is not an array or has no such
// tag.
nlohmann::json ChannelMap::getChanObject(const nlohmann::json& recording, const std::string& tag) {
    const nlohmann::json& chans = field(field(recording, "chconfig"), "chans");
    if (chans.is_array()) {
        for (const nlohmann::json& entry : chans) {
            if (jsonread::toString(field(entry, "tag")) == tag)
                return entry;
        }
    }
    return nullptr;
}

bool ChannelMap::loadFromJson(const nlohmann::json& recording) {
    if (recording.is_null())
        return false;
    // Cleared before anything is read, so the exception below leaves the map empty rather than as
    // it was.
    m_entries.clear();
    const nlohmann::json& map = field(recording, "channel_map");
    if (map.is_null()) {
        // A missing "panelid" reads as 0, which names no layout and empties the map, and the call
        // still returns true.
        loadFromPanelID(jsonread::toInt(field(recording, "panelid")));
        return true;
    }
    const nlohmann::json& version = field(map, "version");
    // A map without "version" counts as version 1, which carries no expected models.
    m_version = version.is_null() ? 1 : jsonread::toInt(version);
    const nlohmann::json& mapping = field(map, "mapping");
    const nlohmann::json& chans = field(field(recording, "chconfig"), "chans");
    // No receiver has more inputs than this: a longer list is damage, and must not cost
    // time per pair of entries.
    const size_t most = maxChannelSlots();
    if ((mapping.is_array() && mapping.size() > most) || (chans.is_array() && chans.size() > most))
        throw VtException("The recording metadata lists more channels than any receiver has (" +
                              std::to_string(std::max(mapping.size(), chans.size())) + ", at most " +
                              std::to_string(most) + ")",
                          VT_LOCATION("recording/ChannelMap"), VT_INVALID_RECMETA);
    // A "mapping" that is not an array leaves the map empty, and the call still returns true.
    if (mapping.is_array()) {
        // Each tag's first "chans" element, looked up once per mapping entry.
        std::unordered_map<std::string, const nlohmann::json*> chanByTag;
        if (chans.is_array()) {
            for (const nlohmann::json& element : chans)
                chanByTag.emplace(jsonread::toString(field(element, "tag")), &element);
        }
        // Used when a mapping tag has no "chans" element: its fields read as null, so the entry
        // gets an empty board and is off.
        static const nlohmann::json none;
        for (const nlohmann::json& element : mapping) {
            const std::string tag = jsonread::toString(field(element, "tag"));
            const auto found = chanByTag.find(tag);
            const nlohmann::json& chan = found == chanByTag.end() ? none : *found->second;
            ChanMapData entry(jsonread::toInt(field(element, "idx")), tag,
                              withoutSpaces(jsonread::toString(field(chan, "hw"))),
                              m_version >= 2 ? withoutSpaces(jsonread::toString(field(element, "model")))
                                             : "");
            // Any nonzero "on" enables the channel; a missing or non-numeric value disables it.
            entry.on = jsonread::toInt(field(chan, "on")) != 0;
            m_entries.push_back(entry);
        }
    }
    return true;
}

bool ChannelMap::loadFromPanelID(int panelId) {
    m_entries.clear();
    const PanelSlot* layout = panelLayout(panelId);
    if (!layout)
        return false;
    // For example, panel 1 gives eight entries, three of them "N/A", so getChannelTagList returns
    // five tags and getNumChans for magnetic channels returns 3.
    for (int i = 0; i < 8; ++i)
        m_entries.emplace_back(layout[i].index, layout[i].tag);
    return true;
}

bool ChannelMap::loadFromReceiverType(ReceiverTypes type) {
    const int panel = defaultPanel(type);
    // Testing for 0 first keeps the map unchanged, because loadFromPanelID(0) would empty it.
    return panel != 0 && loadFromPanelID(panel);
}

std::vector<std::string> ChannelMap::getChannelTagList() const {
    std::vector<std::string> tags;
    for (const ChanMapData& entry : m_entries) {
        if (validateTag(entry.tag))
            tags.push_back(entry.tag);
    }
    return tags;
}

bool ChannelMap::validateTag(const std::string& tag) {
    // Exactly two characters are required, so "N/A" fails; the second character is not checked.
    return tag.size() == 2 && (tag[0] == 'E' || tag[0] == 'H' || tag[0] == 'C');
}

int ChannelMap::getNumChans(ChannelType type) const {
    const char letter = typeLetter(type);
    return int(std::count_if(m_entries.begin(), m_entries.end(), [letter](const ChanMapData& entry) {
        return letter != '\0' && !entry.tag.empty() && entry.tag[0] == letter;
    }));
}

bool ChannelMap::entryMismatches(const ChanMapData& entry) {
    // A disabled slot never mismatches. An enabled slot whose map gives no model mismatches unless
    // its board is empty too.
    return entry.on && entry.hardware != entry.model;
}

bool ChannelMap::channelBoardMismatch() const {
    // Version 1 maps carry no models, so the check is skipped for them.
    if (m_version <= 1)
        return false;
    return std::any_of(m_entries.begin(), m_entries.end(), entryMismatches);
}

bool ChannelMap::channelBoardMismatch(ChannelType type) const {
    if (m_version <= 1)
        return false;
    const char letter = typeLetter(type);
    return std::any_of(m_entries.begin(), m_entries.end(), [letter](const ChanMapData& entry) {
        return letter != '\0' && !entry.tag.empty() && entry.tag[0] == letter && entryMismatches(entry);
    });
}

bool ChannelMap::channelBoardMismatch(std::string tag) const {
    if (m_version <= 1)
        return false;
    return std::any_of(m_entries.begin(), m_entries.end(), [&tag](const ChanMapData& entry) {
        return entry.tag == tag && entryMismatches(entry);
    });
}

void ChannelMap::removeDisabledChannels(const std::string& recordingPath) {
    std::vector<std::string> folders;
    // A failed check is only reported, and whatever folder names were filled in are still used.
    if (!validateK712RecordingByPath(recordingPath, folders))
        std::cout << "Invalid K712 recording path in ChannelMap::removeDisabledChannels" << std::endl;
    std::vector<ChanMapData> kept;
    // Each folder name is parsed as an input index. A name with no matching entry yields a default
    // entry with index 0 and an empty tag.
    for (const std::string& folder : folders)
        kept.push_back(getData(std::stoi(folder)));
    if (!kept.empty())
        m_entries = kept;
}
