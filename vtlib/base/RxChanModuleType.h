#pragma once

#include <cstdint>
#include <string>

// Channel-board module of a receiver, decoded from the board name ("KBX06-C").
// The sensor table's generic calibrations have one more slot, 9, for the legacy
// KVR-4E receiver's channel module.
enum RxChanModuleType : int32_t {
    RX_MODULE_KBX01 = 0,
    RX_MODULE_KBX01_HIGH = 1, // variant above 'K'
    RX_MODULE_KBX03 = 2,
    RX_MODULE_KBX03_HIGH = 3, // variant above 'B'
    RX_MODULE_KBX05_A = 4,
    RX_MODULE_KBX05 = 5,
    RX_MODULE_KBX06_B = 6,
    RX_MODULE_KBX06_C = 7,
    RX_MODULE_KBX06_D = 8,
    RX_MODULE_LEGACY = 9,
};

constexpr int RX_CHAN_MODULE_SLOTS = 10;

// Unknown boards give 0 (an unknown KBX06 variant 4) with a warning on stdout.
RxChanModuleType getChanModule(std::string boardName);
