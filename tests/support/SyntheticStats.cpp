/*
 * Encodes a SyntheticStats value into the bytes of a "stats" file in one of two layouts and writes
 * them. putStatus and putChannel fill the fixed-size records of the current layout at the given
 * pointer, which must have 32 or 17 writable bytes that the caller's resize has already zeroed.
 */
#include "support/SyntheticStats.h"

#include <algorithm>
#include <cstring>

#include "support/SyntheticBytes.h"

namespace orvtest {

namespace {
// Bytes 26-27 keep the zeros from the resize, and the 16-bit battery value sits unaligned at 29.
void putStatus(uint8_t* p, const StatsStatusRecord& s) {
    putU32(p, s.word0);
    putF32(p + 4, s.longitude);
    putF32(p + 8, s.latitude);
    putF32(p + 12, s.altitude);
    putU32(p + 16, s.counter1);
    putU32(p + 20, s.counter2);
    p[24] = s.byte24;
    p[25] = s.satellites;
    p[28] = static_cast<uint8_t>(s.temperature);
    putU16(p + 29, s.batteryMv);
    p[31] = static_cast<uint8_t>(s.cpuTemperature);
}

// Packed 17-byte record: index, three floats, then two 16-bit counts.
void putChannel(uint8_t* p, const StatsChannelRecord& c) {
    p[0] = c.index;
    putF32(p + 1, c.min);
    putF32(p + 5, c.max);
    putF32(p + 9, c.level3);
    putU16(p + 13, c.saturation);
    putU16(p + 15, c.missingFrames);
}
} // namespace

std::vector<uint8_t> SyntheticStats::encode() const {
    std::vector<uint8_t> out;
    if (currentLayout) {
        out.resize(16);
        out[0] = 22;
        out[1] = revision;
        // A text shorter than 8 bytes leaves the rest of bytes 2-9 zero.
        std::memcpy(out.data() + 2, text.data(), std::min<std::size_t>(text.size(), 8));
        putU32(out.data() + 10, word);
        // Byte 14 only states a count. Each interval still writes all of its own channel records,
        // so byte 14 may disagree with later intervals, and a count above 255 wraps in the cast.
        // For example, two intervals of five channels give 16 + 2 x (32 + 5 x 17) = 250 bytes.
        const int n = channelsPerInterval >= 0
                          ? channelsPerInterval
                          : (intervals.empty() ? 0 : static_cast<int>(intervals[0].channels.size()));
        out[14] = static_cast<uint8_t>(n);
        for (const StatsInterval& iv : intervals) {
            std::size_t at = out.size();
            out.resize(at + 32 + 17 * iv.channels.size());
            putStatus(out.data() + at, iv.status);
            at += 32;
            for (const StatsChannelRecord& c : iv.channels) {
                putChannel(out.data() + at, c);
                at += 17;
            }
        }
        return out;
    }
    // Old layout: the 128-byte time-series header layout, one record per channel.
    for (const StatsInterval& iv : intervals) {
        // The status fields repeat in every channel's record, and cpuTemperature has no place
        // here. Two intervals of five channels give 10 x 128 = 1280 bytes. With no intervals the
        // file is empty, whereas the current layout still writes its 16-byte header.
        for (const StatsChannelRecord& c : iv.channels) {
            const std::size_t at = out.size();
            out.resize(at + 128);
            uint8_t* p = out.data() + at;
            p[0] = 1;
            p[1] = revision;
            putU16(p + 2, 128);
            std::memcpy(p + 12, text.data(), std::min<std::size_t>(text.size(), 8));
            putU32(p + 20, word);
            p[24] = c.index;
            const StatsStatusRecord& s = iv.status;
            putU32(p + 25, s.word0);
            putF32(p + 71, s.longitude);
            putF32(p + 75, s.latitude);
            putF32(p + 79, s.altitude);
            putU32(p + 83, s.counter1);
            putU32(p + 87, s.counter2);
            p[91] = s.byte24;
            p[92] = s.satellites;
            p[95] = static_cast<uint8_t>(s.temperature);
            putU16(p + 101, c.saturation);
            putU16(p + 103, c.missingFrames);
            putU16(p + 105, s.batteryMv);
            putF32(p + 107, c.min);
            putF32(p + 111, c.max);
            putF32(p + 115, c.level3);
        }
    }
    return out;
}

void SyntheticStats::write(const std::string& path) const {
    writeFileBytes(path, encode());
}

} // namespace orvtest
