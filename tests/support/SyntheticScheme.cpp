/*
 * Builds decimation-scheme words from their fields and decodes them back into the decimated levels
 * a writer lays out and into the "decimation" JSON object. makeScheme and makeOldScheme pack
 * fields into the bit layout, and schemeLevels and decimationJson read the same bits back. Both
 * readers tell new-form words from old-form words by bits 30-31, so a word from makeScheme always
 * takes the new-form branch.
 */
#include "support/SyntheticScheme.h"

#include <cmath>

namespace orvtest {

namespace {
// Indexed by the 4-bit period code: code 0 gives 1 s, code 1 gives 60 s and code 12 gives 3600 s.
const unsigned kPeriods[14] = {1, 60, 30, 20, 15, 12, 10, 6, 5, 4, 3, 2, 3600, 600};

SyntheticLevel segmentedLevel(const char* ext, unsigned rate, uint16_t headerLevel, double seconds,
                              unsigned period) {
    SyntheticLevel l;
    l.extension = ext;
    l.samplingRate = rate;
    l.headerLevel = headerLevel;
    l.segmented = true;
    l.segmentSeconds = seconds;
    // Rounded to whole samples: a 96 kHz level of 5 tenths gives 96000 x 0.5 = 48000 samples per
    // segment.
    l.samplesPerSegment = static_cast<unsigned>(std::lround(rate * seconds));
    l.period = period;
    return l;
}

SyntheticLevel continuousLevel(const char* ext, unsigned rate, uint16_t headerLevel, unsigned period) {
    SyntheticLevel l;
    l.extension = ext;
    l.samplingRate = rate;
    l.headerLevel = headerLevel;
    l.segmented = false;
    l.period = period;
    return l;
}
} // namespace

// Codes 14 and 15 fall outside the table and give 0.
unsigned periodSeconds(unsigned code) {
    return code < 14 ? kPeriods[code] : 0;
}

uint32_t makeScheme(unsigned periodCode, unsigned tenths96k, unsigned seconds24k, unsigned seconds2400,
                    bool continuous150, bool continuous30) {
    // Each field is masked to its width, so larger values wrap silently; makeScheme(1, 5, 10, 0,
    // true, false) gives 0x40402851.
    return 0x40000000u | (periodCode & 0xF) | ((tenths96k & 0x3F) << 4) | ((seconds24k & 0x3F) << 10) |
           ((seconds2400 & 0x3F) << 16) | (continuous150 ? 1u << 22 : 0) | (continuous30 ? 1u << 23 : 0);
}

uint32_t makeOldScheme(unsigned periodCode, unsigned seconds24k, unsigned seconds2400) {
    return (periodCode & 0xF) | ((seconds24k & 0x3F) << 4) | ((seconds2400 & 0x3F) << 10);
}

std::vector<SyntheticLevel> schemeLevels(uint32_t scheme) {
    std::vector<SyntheticLevel> out;
    const unsigned period = periodSeconds(scheme & 0xF);
    const unsigned b4 = (scheme >> 4) & 0x3F, b10 = (scheme >> 10) & 0x3F, b16 = (scheme >> 16) & 0x3F;
    // For 0x40402851 this gives period 60 s, a .td_96k level of 0.5 s, a .td_24k level of 10 s and
    // a continuous .td_150 level. Old form reads only bits 4-15 and adds .td160 whenever either
    // field is non-zero.
    if (scheme > 0x3FFFFFFFu) {
        if (b4)
            out.push_back(segmentedLevel(".td_96k", 96000, 3, b4 / 10.0, period));
        if (b10)
            out.push_back(segmentedLevel(".td_24k", 24000, 0, b10, period));
        if (b16)
            out.push_back(segmentedLevel(".td_2400", 2400, 1, b16, period));
        if (scheme & (1u << 22))
            out.push_back(continuousLevel(".td_150", 150, 2, period));
        if (scheme & (1u << 23))
            out.push_back(continuousLevel(".td_30", 30, 4, period));
    } else if (b4 || b10) {
        if (b4)
            out.push_back(segmentedLevel(".td1", 24000, 0, b4, period));
        if (b10)
            out.push_back(segmentedLevel(".td10", 2400, 1, b10, period));
        out.push_back(continuousLevel(".td160", 150, 2, period));
    }
    return out;
}

nlohmann::json decimationJson(uint32_t scheme) {
    const unsigned code = scheme & 0xF;
    const unsigned b4 = (scheme >> 4) & 0x3F, b10 = (scheme >> 10) & 0x3F, b16 = (scheme >> 16) & 0x3F;
    nlohmann::json d;
    d["divider_id"] = code;
    // Old-form words put bits 4 and 10 in the two interleave keys; new-form words put bits 10 and
    // 16 there and repeat every field in "version_1".
    if (scheme > 0x3FFFFFFFu) {
        d["interleave_lev0"] = b10;
        d["interleave_lev1"] = b16;
        d["version"] = 1;
        d["version_1"] = {{"period", periodSeconds(code)},
                          {"interleave_96k", b4},
                          {"interleave_24k", b10},
                          {"interleave_2400", b16},
                          {"interleave_150", (scheme >> 22) & 1},
                          {"interleave_30", (scheme >> 23) & 1},
                          {"version", 1}};
    } else {
        d["interleave_lev0"] = b4;
        d["interleave_lev1"] = b10;
    }
    return d;
}

} // namespace orvtest
