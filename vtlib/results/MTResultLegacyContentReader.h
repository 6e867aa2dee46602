#pragma once

#include "vtlib/engine/MTOutParams.h"

#include <array>
#include <map>
#include <string>

// Reads the 512-byte records of MT result files of versions 0 to 3, which hold computed
// MT results rather than cross-powers, into MTOutParams keyed by frequency. Read only.
class MTResultLegacyContentReader {
public:
    static constexpr unsigned RECORD_BYTES = 512;

    // Reads the file at once. An empty path gives an empty map; a file that cannot be
    // opened throws VtException; a file shorter than numRecords records gives the
    // records it holds, with a message.
    MTResultLegacyContentReader(const std::string& path, unsigned numRecords);

    std::map<double, MTOutParams> results;
    // The two values stored after the tipper element ZY of every record (bytes 280-295).
    // MTOutParams has no place for them, so they are kept here under the same frequency.
    std::map<double, std::array<double, 2>> tipperExtras;
};
