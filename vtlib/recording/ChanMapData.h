#pragma once

#include <cstdint>
#include <string>

// One slot of a channel map.
struct ChanMapData {
    int32_t index = 0;    // receiver input, also the channel folder's name
    std::string tag;      // "E1", "H3", "C1"; "N/A" for an unused slot of a built-in layout
    std::string hardware; // board fitted in the slot, spaces removed
    std::string model;    // board the map expects (map version 2 on), spaces removed
    bool on = true;       // channel enabled

    ChanMapData(int32_t index_ = 0, std::string tag_ = {}, std::string hardware_ = {},
                std::string model_ = {})
        : index(index_), tag(std::move(tag_)), hardware(std::move(hardware_)), model(std::move(model_)) {}
};
