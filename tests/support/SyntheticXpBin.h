#pragma once

// Writes cross-power files "xp.bin" byte by byte from the layout, independent of the
// application's reader and writer: a 63-byte header (kind 4, version 5, JSON length, frequency
// count, SHA-1 of every byte after the index, stored up to its first zero byte), one 15-byte
// index entry per frequency and the 426-byte records. Header-only: the digest comes from
// OpenSSL's EVP interface, which every test executable links through the library.
#include "vtlib/engine/CrossPowerOut_t.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace orvtest {

struct XpBinFrequency {
    double frequency = 0.0;
    std::vector<CrossPowerOut_t> records; // byte 422 (enabled) as the test sets it
};

struct XpBinLayout {
    uint8_t kind = 4;
    uint8_t version = 5;
    int32_t jsonLength = 0; // a JSON block of this many bytes ('{' and blanks) follows the header
    // Set: stored instead of the computed digest (all 20 bytes as given).
    std::vector<uint8_t> digestOverride;
};

inline std::vector<uint8_t> sha1(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(20);
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
    EVP_DigestUpdate(context, data, size);
    EVP_DigestFinal_ex(context, out.data(), &length);
    EVP_MD_CTX_free(context);
    return out;
}

// The whole file as bytes.
inline std::vector<uint8_t> xpBinBytes(const std::vector<XpBinFrequency>& frequencies,
                                       const XpBinLayout& layout = {}) {
    const size_t json = layout.jsonLength > 0 ? size_t(layout.jsonLength) : 0;
    const size_t indexStart = 63 + json;
    const size_t dataStart = indexStart + 15 * frequencies.size();
    std::vector<uint8_t> records;
    std::vector<uint8_t> index;
    for (const auto& f : frequencies) {
        uint8_t entry[15] = {};
        std::memcpy(entry, &f.frequency, 8);
        const uint32_t offset = uint32_t(dataStart + records.size());
        const uint16_t count = uint16_t(f.records.size());
        std::memcpy(entry + 9, &offset, 4);
        std::memcpy(entry + 13, &count, 2);
        index.insert(index.end(), entry, entry + 15);
        const auto* p = reinterpret_cast<const uint8_t*>(f.records.data());
        records.insert(records.end(), p, p + f.records.size() * sizeof(CrossPowerOut_t));
    }
    std::vector<uint8_t> digest = layout.digestOverride;
    if (digest.empty()) {
        digest = sha1(records.data(), records.size());
        // Stored as a zero-terminated string: nothing after the first zero byte survives.
        for (size_t i = 0; i < digest.size(); ++i)
            if (digest[i] == 0) {
                std::fill(digest.begin() + long(i), digest.end(), 0);
                break;
            }
    }
    std::vector<uint8_t> out(63, 0);
    out[0] = layout.kind;
    out[1] = layout.version;
    std::memcpy(out.data() + 2, &layout.jsonLength, 4);
    out[6] = uint8_t(frequencies.size());
    std::memcpy(out.data() + 7, digest.data(), std::min<size_t>(20, digest.size()));
    for (size_t i = 0; i < json; ++i)
        out.push_back(i == 0 ? '{' : ' ');
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

inline bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

inline bool writeXpBin(const std::string& path, const std::vector<XpBinFrequency>& frequencies,
                       const XpBinLayout& layout = {}) {
    return writeBytes(path, xpBinBytes(frequencies, layout));
}

// `count` frequencies 1, 2, 4, ... Hz with `records` plain records each (time = record number).
inline std::vector<XpBinFrequency> plainFrequencies(int count, int records) {
    std::vector<XpBinFrequency> out(static_cast<size_t>(count));
    for (int f = 0; f < count; ++f) {
        out[size_t(f)].frequency = std::ldexp(1.0, f);
        out[size_t(f)].records.resize(size_t(records));
        for (int r = 0; r < records; ++r) {
            auto& record = out[size_t(f)].records[size_t(r)];
            record.frequency = out[size_t(f)].frequency;
            record.time = r;
            record.enabled = 1;
        }
    }
    return out;
}

} // namespace orvtest
