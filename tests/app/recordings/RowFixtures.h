#pragma once

#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace rowtest {

// A channel map from (index, tag) pairs, in that order; with `mismatch` the first slot holds a
// board other than the expected one (map version 2).
inline ChannelMap makeMap(const std::vector<std::pair<int, std::string>>& entries, bool mismatch = false) {
    nlohmann::json doc;
    doc["channel_map"]["version"] = 2;
    doc["channel_map"]["mapping"] = nlohmann::json::array();
    doc["chconfig"]["chans"] = nlohmann::json::array();
    bool first = true;
    for (const auto& entry : entries) {
        nlohmann::json slot;
        slot["idx"] = entry.first;
        slot["tag"] = entry.second;
        slot["model"] = "KBX06-B";
        doc["channel_map"]["mapping"].push_back(slot);
        nlohmann::json chan;
        chan["tag"] = entry.second;
        chan["hw"] = mismatch && first ? "KBX07" : "KBX06-B";
        chan["on"] = 1;
        doc["chconfig"]["chans"].push_back(chan);
        first = false;
    }
    ChannelMap map;
    map.loadFromJson(doc);
    return map;
}

// Appends a channel row as the loader does: tag, type from the tag's letter, on flag.
inline ChannelDataItem* addChannel(RecordingDataItem& rec, const QString& tag, bool on = true) {
    auto* chan = new ChannelDataItem(tag, ChannelItem, &rec);
    const QChar letter = tag.isEmpty() ? QChar() : tag.at(0);
    chan->setData(ChannelDataCols::ChanTypeCol, letter == 'E' ? 0 : letter == 'H' ? 1 : letter == 'C' ? 2 : -1);
    chan->setData(ChannelDataCols::ChanOn, on);
    rec.appendChild(chan);
    return chan;
}

} // namespace rowtest
