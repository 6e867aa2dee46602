#pragma once

#include <cstdint>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "MTResultHeader is stored byte for byte and needs a little-endian host"
#endif

// The 512-byte header of an MT result file, stored as is (little-endian, packed). The
// fields named "carried" have no meaning to this program: they are written with their
// defaults and kept from a loaded file.
#pragma pack(push, 1)
struct MTResultHeader {
    static constexpr uint8_t FILE_TYPE = 12;
    // Version 6 records count a robust filter's trimming; a version-5 file has the same layout
    // but may hold an edited workbench's average whose count ignores it.
    static constexpr uint8_t CURRENT_VERSION = 6;
    static constexpr uint8_t UNTRIMMED_VERSION = 5;
    static constexpr unsigned TEXT1_BYTES = 64;
    static constexpr unsigned TEXT2_BYTES = 250;
    static constexpr unsigned TEXT3_BYTES = 100;

    uint8_t fileType = FILE_TYPE;
    uint8_t version = CURRENT_VERSION; // 0-3 legacy, 5 before the trimmed count, 6 current
    int32_t carriedInt = 0;
    char text1[TEXT1_BYTES] = {};
    char text2[TEXT2_BYTES] = {};
    uint16_t numRecords = 0; // frequency records after the header
    char text3[TEXT3_BYTES] = {};
    int16_t carriedShort1 = -1;
    int8_t carriedByte = 1;
    int16_t carriedShort2 = -1;
    uint16_t combined = 1; // 0 in a legacy file of uncombined, read-only results
    uint8_t reserved[83] = {};
};
#pragma pack(pop)

static_assert(sizeof(MTResultHeader) == 512, "the MT result header is 512 bytes");
