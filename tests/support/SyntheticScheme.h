#pragma once

// Decimation-scheme words and the decimated file families they call for, decoded here
// from the bit layout so that tests do not lean on the library's own decoder.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvtest {

// One decimated level as the writer lays it out.
struct SyntheticLevel {
    std::string extension;     // ".td_24k", ".td_150", ".td1", ...
    unsigned samplingRate = 0; // Hz
    uint16_t headerLevel = 0;  // header offset 67: 0 24 kHz, 1 2400 Hz, 2 150 Hz, 3 96 kHz, 4 30 Hz
    bool segmented = true;     // header levels 0, 1, 3: 32-byte subheader + samples per segment
    double segmentSeconds = 0; // segmented levels: seconds per segment (96 kHz: tenths / 10)
    unsigned samplesPerSegment = 0;
    unsigned period = 0; // seconds between segment starts
};

// Period in seconds of a period code (0..13); 0 for codes 14 and 15.
unsigned periodSeconds(unsigned periodCode);

// New-form word: 96 kHz tenths of a second, 24 kHz and 2400 Hz seconds per period,
// and the two continuous low-rate levels.
uint32_t makeScheme(unsigned periodCode, unsigned tenths96k, unsigned seconds24k, unsigned seconds2400,
                    bool continuous150, bool continuous30);
// Old-form word: 24 kHz (".td1") and 2400 Hz (".td10") seconds per period; a ".td160"
// level is always present once either is set.
uint32_t makeOldScheme(unsigned periodCode, unsigned seconds24k, unsigned seconds2400);

// The decimated levels a word calls for, fastest first; empty for a full-rate word
// (old form without bits 4-15 set, or a new-form word without any level).
std::vector<SyntheticLevel> schemeLevels(uint32_t scheme);

// The "decimation" object of "config.json" and "recmeta.json" describing the word.
nlohmann::json decimationJson(uint32_t scheme);

} // namespace orvtest
