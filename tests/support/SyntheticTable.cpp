/*
 * Builds legacy ".tbl" parameter tables and legacy time-series files byte by byte. The setters
 * turn a typed value into a 16-byte value field and append an Entry through add, which keeps order
 * and duplicates. encodeV1 and encodeV2 then lay the same entries out as 25- or 32-byte records.
 * The packAmx helpers build the 64-bit values that setDateTime stores, and writeLegacyTimeSeries
 * writes a separate tagged-record format.
 */
#include "support/SyntheticTable.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "support/SyntheticBytes.h"

namespace orvtest {

SyntheticTable& SyntheticTable::add(const Entry& entry) {
    m_entries.push_back(entry);
    return *this;
}

SyntheticTable& SyntheticTable::setInt(const std::string& key, int32_t v) {
    Entry e;
    e.key = key;
    e.kind = Integer;
    // Only the first 4 of the 16 value bytes are set; the rest stay zero.
    putI32(e.value.data(), v);
    return add(e);
}

SyntheticTable& SyntheticTable::setReal(const std::string& key, double v) {
    Entry e;
    e.key = key;
    e.kind = Real;
    putF64(e.value.data(), v);
    return add(e);
}

SyntheticTable& SyntheticTable::setText(const std::string& key, const std::string& text, uint8_t kind) {
    Entry e;
    e.key = key;
    e.kind = kind;
    // ShortText keeps up to 8 characters and every other kind up to 12. A shorter text leaves the
    // remaining bytes zero, and a text at the limit has no terminating NUL.
    const std::size_t limit = kind == ShortText ? 8 : 12;
    std::memcpy(e.value.data(), text.data(), std::min(text.size(), limit));
    return add(e);
}

SyntheticTable& SyntheticTable::setDateTime(const std::string& key, uint64_t amx) {
    Entry e;
    e.key = key;
    e.kind = DateTime;
    // Stored least significant byte first, using all 8 bytes.
    for (int i = 0; i < 8; ++i)
        e.value[i] = static_cast<uint8_t>(amx >> (8 * i));
    return add(e);
}

std::vector<uint8_t> SyntheticTable::encodeV1(bool terminator) const {
    std::vector<uint8_t> out;
    for (const Entry& e : m_entries) {
        // The key length is checked only while encoding, so an over-long key is accepted when set
        // and throws here.
        if (e.key.size() > 4)
            throw std::invalid_argument("version-1 table keys have at most 4 characters: " + e.key);
        // Record layout: key in bytes 0-3 with byte 4 left zero, attributes in 5-10, kind in 11
        // and value in 12-24, so only the first 13 value bytes fit.
        uint8_t rec[25] = {};
        std::memcpy(rec, e.key.data(), e.key.size());
        std::memcpy(rec + 5, e.attributes.data(), 6);
        rec[11] = e.kind;
        std::memcpy(rec + 12, e.value.data(), 13);
        out.insert(out.end(), rec, rec + 25);
    }
    if (terminator) {
        out.push_back(3);
        out.insert(out.end(), 24, 0);
    }
    return out;
}

std::vector<uint8_t> SyntheticTable::encodeV2(std::size_t entriesOffset) const {
    std::vector<uint8_t> out = {0x03, 0x00, 0x2E, 0x54, 0x42, 0x4C, 0x32, 0x25};
    // With the default of 32 the magic is padded to one full record; an offset of 8 or less puts
    // the first entry right after the magic.
    if (entriesOffset > out.size())
        out.resize(entriesOffset, 0);
    for (const Entry& e : m_entries) {
        if (e.key.size() > 14)
            throw std::invalid_argument("version-2 table keys have at most 14 characters: " + e.key);
        // Record layout: key in bytes 0-13, byte 14 zero, kind in 15 and value in 16-31.
        uint8_t rec[32] = {};
        std::memcpy(rec, e.key.data(), e.key.size());
        rec[15] = e.kind;
        std::memcpy(rec + 16, e.value.data(), 16);
        out.insert(out.end(), rec, rec + 32);
    }
    // Unlike version 1, the terminator record is always written.
    out.push_back(3);
    out.insert(out.end(), 31, 0);
    return out;
}

void SyntheticTable::writeV1(const std::string& path, bool terminator) const {
    writeFileBytes(path, encodeV1(terminator));
}

void SyntheticTable::writeV2(const std::string& path) const {
    writeFileBytes(path, encodeV2());
}

SyntheticTable SyntheticTable::amtRecording() {
    SyntheticTable t;
    t.setText("SITE", "SYN01")
        .setInt("MTSR", 0)
        .setText("SNUM", "2187")
        .setInt("LPFR", 16)
        .setInt("EGNC", 1)
        .setInt("HGNC", 1)
        .setReal("EXLN", 100.0)
        .setReal("EYLN", 100.0)
        .setText("HXSN", "ZKCR2001")
        .setText("HYSN", "ZKCR2002")
        .setText("HZSN", "ZKCR2003")
        .setText("FTIM", "2019/07/04 12:30:05", Text)
        .setText("LTIM", "2019/07/04 13:30:05", Text)
        .setDateTime("ETIM", packAmxDateTime(2019, 7, 4, 13, 30, 5))
        .setText("LATG", "4916.123,N", Text)
        .setText("LNGG", "12315.456,W", Text)
        .setInt("NREF", 3)
        .setInt("HSMP", 60);
    return t;
}

uint64_t packAmxDateTime(int year, int month, int day, int hour, int minute, int second) {
    // Example: 2019-07-04 13:30:05 gives century 20 and year 19, so the bytes from the least
    // significant are 5, 30, 13, 4, 7, 19, 1, 20.
    const uint64_t century = static_cast<uint64_t>(year / 100), yy = static_cast<uint64_t>(year % 100);
    return static_cast<uint64_t>(second) | (static_cast<uint64_t>(minute) << 8) |
           (static_cast<uint64_t>(hour) << 16) | (static_cast<uint64_t>(day) << 24) |
           (static_cast<uint64_t>(month) << 32) | (yy << 40) | (1ull << 48) | (century << 56);
}

uint64_t packAmxTimeOfDay(int hour, int minute, int second) {
    // Only the three low bytes are set; the day, month, year, flag and century bytes stay zero.
    return static_cast<uint64_t>(second) | (static_cast<uint64_t>(minute) << 8) |
           (static_cast<uint64_t>(hour) << 16);
}

void writeLegacyTimeSeries(const std::string& path, const std::vector<uint32_t>& recordTimes, uint16_t scans,
                           uint8_t channels) {
    // Each record holds scans x channels samples after its 32-byte tag.
    const std::size_t samples = static_cast<std::size_t>(scans) * channels;
    std::vector<uint8_t> out;
    out.reserve(recordTimes.size() * (32 + samples * 3));
    for (std::size_t r = 0; r < recordTimes.size(); ++r) {
        // Break the time into its UTC fields through the folder-time text.
        const std::string t = utcFolderTime(recordTimes[r]); // yyyy-MM-dd-HHmmss
        uint8_t tag[32] = {};
        // Offsets in "yyyy-MM-dd-HHmmss" are seconds at 15, minutes 13, hour 11, day 8, month 5
        // and year 0. For example, 1600000000 ("2020-09-13-122640") gives tag bytes 40, 26, 12,
        // 13, 9, 20.
        tag[0] = static_cast<uint8_t>(std::stoi(t.substr(15, 2)));
        tag[1] = static_cast<uint8_t>(std::stoi(t.substr(13, 2)));
        tag[2] = static_cast<uint8_t>(std::stoi(t.substr(11, 2)));
        tag[3] = static_cast<uint8_t>(std::stoi(t.substr(8, 2)));
        tag[4] = static_cast<uint8_t>(std::stoi(t.substr(5, 2)));
        tag[5] = static_cast<uint8_t>(std::stoi(t.substr(0, 4)) - 2000);
        putU16(tag + 10, scans);
        tag[12] = channels;
        out.insert(out.end(), tag, tag + 32);
        for (std::size_t i = 0; i < samples; ++i) {
            uint8_t s[3];
            // The ramp continues across records and wraps below 8388607, the largest positive
            // 24-bit signed value, so in a file of 2 scans x 3 channels, record 1 starts at 6.
            putBE24(s, static_cast<int32_t>((r * samples + i) % 8388607));
            out.insert(out.end(), s, s + 3);
        }
    }
    writeFileBytes(path, out);
}

} // namespace orvtest
