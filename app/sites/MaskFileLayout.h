#pragma once

#include <cstdint>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the mask file records are stored byte for byte and need a little-endian host"
#endif

// Sizes and markers of the mask file "mask" (records packed, little-endian).
namespace MaskFileLayout {
constexpr uint8_t MAGIC = 7;
constexpr uint8_t CURRENT_VERSION = 5;
constexpr int MASTER_BYTES = 512;
constexpr int GROUP_BYTES = 256;
constexpr int FREQ_BYTES = 128;
constexpr int RECORD_BYTES = 128;
constexpr int RECORD_BODY = 71; // offset of a curve record's body
constexpr int ROBUST_FLAGS_PER_RECORD = 50;
constexpr int MAX_TIME_RANGES = 255;
constexpr int SITE_ID_BYTES = 250;
constexpr int NAME_BYTES = 64;
// Phase written for an empty magnitude/phase range: outside every phase in radians.
constexpr double EMPTY_PHASE = 181.0;
} // namespace MaskFileLayout
