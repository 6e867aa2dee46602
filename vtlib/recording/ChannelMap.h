#pragma once

#include "vtlib/base/ChannelType.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/recording/ChanMapData.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Which receiver input carries which channel tag, which board is expected and fitted
// in each slot, and whether the channel is on. Built from a recording's metadata, a
// built-in front-panel layout or a receiver type's default panel. Entries keep the
// order in which they were read; that order is the map order of every listing.
class ChannelMap {
public:
    ChannelMap() = default;
    virtual ~ChannelMap() = default;

    // Tag of the first entry with the index; empty when there is none.
    std::string operator[](int index) const;
    // Index of the first entry with the tag; -1 when there is none.
    int operator[](const std::string& tag) const;
    // Copy of the first matching entry; a default entry (index 0, empty texts) if none.
    ChanMapData getData(int index) const;
    ChanMapData getData(const std::string& tag) const;

    // From the "channel_map" object of a recording's metadata, else from its "panelid".
    // False only for a null document, which leaves the map unchanged. Throws VtException
    // (type 11) when the map or the channel list holds more entries than any receiver has
    // inputs: such metadata is damaged.
    bool loadFromJson(const nlohmann::json& recording);
    // A built-in layout, panel ids 1 to 14; any other id empties the map and gives false.
    bool loadFromPanelID(int panelId);
    // The default panel of the type; false (map unchanged) for a type without one.
    bool loadFromReceiverType(ReceiverTypes type);
    // The first "chconfig"/"chans" element whose "tag" equals the tag; null if none.
    static nlohmann::json getChanObject(const nlohmann::json& recording, const std::string& tag);

    std::vector<std::string> getChannelTagList() const;
    static bool validateTag(const std::string& tag);
    int getNumChans(ChannelType type) const;

    // Whether an enabled slot holds a board other than the expected one (map version 2 on).
    bool channelBoardMismatch() const;
    bool channelBoardMismatch(ChannelType type) const;
    bool channelBoardMismatch(std::string tag) const;

    // Keeps only the channels that have a channel folder in the recording, in the order
    // of those folders; a recording without any leaves the map as it was.
    void removeDisabledChannels(const std::string& recordingPath);

    const std::vector<ChanMapData>& getEntries() const { return m_entries; }
    int32_t getVersion() const { return m_version; }

private:
    static bool entryMismatches(const ChanMapData& entry);
    static char typeLetter(ChannelType type);

    std::vector<ChanMapData> m_entries;
    int32_t m_version = 1;
};
