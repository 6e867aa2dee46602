#pragma once

#include <cstdint>

// Kind of a recorded channel; its tag is the letter and a number ("E1", "H3", "C1").
enum ChannelType : int32_t {
    CHANNEL_TYPE_ELECTRIC = 0, // "E"
    CHANNEL_TYPE_MAGNETIC = 1, // "H"
    CHANNEL_TYPE_CURRENT = 2,  // "C"
};
