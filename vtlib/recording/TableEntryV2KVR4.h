#pragma once

#include <cstdint>

// One 32-byte entry of a version-2 legacy table file, exactly as stored.
struct TableEntryV2KVR4 {
    char key[15]; // NUL-terminated
    uint8_t kind;
    uint8_t value[16];
};

static_assert(sizeof(TableEntryV2KVR4) == 32, "a version-2 table entry is 32 bytes");
