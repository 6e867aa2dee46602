#pragma once

#include <cstdint>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The cross-power file is read and written byte for byte and needs a little-endian host"
#endif

// One index entry of "xp.bin": where the records of one frequency start and how many there are.
#pragma pack(push, 1)
struct CrossPowerIndexItem_s {
    double frequency = 0.0; // Hz
    uint8_t reserved = 0;
    uint32_t offset = 0; // absolute file offset of the frequency's first record
    uint16_t count = 0;  // records of the frequency
};
#pragma pack(pop)

static_assert(sizeof(CrossPowerIndexItem_s) == 15, "an index entry of the cross-power file is 15 bytes");
