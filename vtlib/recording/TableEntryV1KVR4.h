#pragma once

#include <cstdint>

// One 25-byte entry of a version-1 legacy table file, exactly as stored.
struct TableEntryV1KVR4 {
    char key[5];           // up to 4 letters or digits, NUL-terminated
    uint8_t attributes[6]; // kept and written back, not interpreted
    uint8_t kind;          // value kind, see KVR4ETBL
    uint8_t value[13];
};

static_assert(sizeof(TableEntryV1KVR4) == 25, "a version-1 table entry is 25 bytes");
