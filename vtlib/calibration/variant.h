#pragma once

#include <cstdint>
#include <string>

// Value of one header tag of a calibration file. The payload is read as the type says:
// 0 u8, 1 u16, 2 u32, 3 text (at most 10 characters, NUL-terminated), 5 f.
struct variant {
    enum Type : int32_t { UINT8 = 0, UINT16 = 1, UINT32 = 2, TEXT = 3, FLOAT = 5 };

    variant();
    static variant fromU8(uint8_t v);
    static variant fromU16(uint16_t v);
    static variant fromU32(uint32_t v);
    static variant fromFloat(float v);
    static variant fromText(const std::string& text);

    std::string text() const;

    int32_t type;
    union {
        uint8_t u8;
        uint16_t u16;
        uint32_t u32;
        float f;
        char text[11];
    } value;
};
