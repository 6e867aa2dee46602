#pragma once

// A transmitter frequency schedule as a recording's "jexconfig" object holds it (version 2:
// "jexSched" is the Base64 of the 20-byte header followed by 21-byte records), written byte by
// byte from the format. Header only, without Qt.
//
//     j["jexconfig"] = orvtest::txScheduleJexconfig({1.0f, 2.0f, 4.0f});
//     j["jexconfig"]["chanconfig"] = ...;   // other keys can be added after

#include "support/SyntheticBytes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvtest {

inline std::string base64(const std::vector<uint8_t>& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6)
            out += table[(v >> s) & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (two ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += two ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Header and records of a schedule with these frequencies (Hz), 60 s each at 10 A, each record
// with that waveform flag (0 for CSAMT; for TDEM 1, 2, 3: bipolar with 50, 33 or 25 % on-time).
inline std::vector<uint8_t> txScheduleBytes(const std::vector<float>& frequencies,
                                            uint32_t sampleRate = 24000, uint8_t waveform = 0) {
    std::vector<uint8_t> b(20 + 21 * frequencies.size(), 0);
    b[0] = 10;
    b[1] = 2;
    putU32(b.data() + 6, sampleRate);
    b[10] = 2;
    b[11] = static_cast<uint8_t>(frequencies.size());
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        uint8_t* p = b.data() + 20 + 21 * i;
        putF32(p, frequencies[i]);
        putU16(p + 4, 60);
        p[6] = waveform;
        putF32(p + 7, 10.0f);
    }
    return b;
}

inline nlohmann::json txScheduleJexconfig(const std::vector<float>& frequencies, uint8_t waveform = 0) {
    return {{"version", 2}, {"jexSched", base64(txScheduleBytes(frequencies, 24000, waveform))}};
}

} // namespace orvtest
