/*
 * Builds tagged header values: every factory starts from a zeroed UINT8 variant and sets only its
 * type and one union member, so the unused payload bytes stay zero.
 */
#include "vtlib/calibration/variant.h"

#include <cstring>

variant::variant() : type(UINT8) {
    std::memset(&value, 0, sizeof(value));
}

variant variant::fromU8(uint8_t v) {
    variant r;
    r.value.u8 = v;
    return r;
}

variant variant::fromU16(uint16_t v) {
    variant r;
    r.type = UINT16;
    r.value.u16 = v;
    return r;
}

variant variant::fromU32(uint32_t v) {
    variant r;
    r.type = UINT32;
    r.value.u32 = v;
    return r;
}

variant variant::fromFloat(float v) {
    variant r;
    r.type = FLOAT;
    r.value.f = v;
    return r;
}

variant variant::fromText(const std::string& t) {
    variant r;
    r.type = TEXT;
    // Copies at most 10 characters; the zeroed eleventh byte keeps the text terminated, so longer
    // text is cut at 10.
    std::strncpy(r.value.text, t.c_str(), sizeof(r.value.text) - 1);
    return r;
}

std::string variant::text() const {
    if (type != TEXT)
        return {};
    return std::string(value.text, strnlen(value.text, sizeof(value.text)));
}
