#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvtest {

// A legacy ".tbl" parameter table written entry by entry, in the order the entries are
// set (a key set twice is written twice: the reader keeps the later one).
class SyntheticTable {
public:
    enum Kind : uint8_t { Integer = 0, Real = 1, ShortText = 2, Text = 3, Text12 = 4, DateTime = 5 };

    struct Entry {
        std::string key;
        std::array<uint8_t, 6> attributes{};
        uint8_t kind = Integer;
        std::array<uint8_t, 16> value{}; // version 1 uses the first 13 bytes
    };

    SyntheticTable& setInt(const std::string& key, int32_t v);
    SyntheticTable& setReal(const std::string& key, double v);
    // kind 2 (up to 8 characters), 3 or 4 (up to 12 characters)
    SyntheticTable& setText(const std::string& key, const std::string& text, uint8_t kind = ShortText);
    SyntheticTable& setDateTime(const std::string& key, uint64_t amx);
    SyntheticTable& add(const Entry& entry);
    std::vector<Entry>& entries() { return m_entries; }

    // Version 1: 25-byte entries, then the terminator (byte 3 and 24 zeros) unless left out.
    std::vector<uint8_t> encodeV1(bool terminator = true) const;
    // Version 2: the 8 magic bytes, zeros up to entriesOffset (the magic fills one 32-byte
    // record by default), then 32-byte entries, then a terminator record.
    std::vector<uint8_t> encodeV2(std::size_t entriesOffset = 32) const;
    void writeV1(const std::string& path, bool terminator = true) const;
    void writeV2(const std::string& path) const;

    // An AMT table that the legacy folder check accepts: MTSR 0, a site name and times.
    static SyntheticTable amtRecording();

private:
    std::vector<Entry> m_entries;
};

// The 64-bit legacy date-time: second, minute, hour, day, month, year in century, date
// flag, century, from the least significant byte.
uint64_t packAmxDateTime(int year, int month, int day, int hour, int minute, int second);
uint64_t packAmxTimeOfDay(int hour, int minute, int second);

// A legacy time-series file: one record per given time (UTC seconds since 1970), each a
// 32-byte tag (bytes 0-5 second, minute, hour, day, month, year - 2000; bytes 10-11 the
// scan count; byte 12 the channel count) and scans x channels 3-byte samples (a ramp).
void writeLegacyTimeSeries(const std::string& path, const std::vector<uint32_t>& recordTimes, uint16_t scans,
                           uint8_t channels);

} // namespace orvtest
