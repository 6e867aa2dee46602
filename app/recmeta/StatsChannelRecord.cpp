/*
 * Decodes one channel record at fixed little-endian offsets, then turns the stored saturation into
 * a count according to the header revision.
 */
#include "recmeta/StatsChannelRecord.h"

#include "recmeta/StatsBytes.h"

StatsChannelRecord StatsChannelRecord::fromBytes(const unsigned char* b, uint8_t revision) {
    using namespace statsbytes;
    StatsChannelRecord r;
    r.channel = b[0];
    r.min = f32(b + 1);
    r.max = f32(b + 5);
    r.level3 = f32(b + 9);
    r.saturationRaw = u16(b + 13);
    r.saturation = decodeSaturation(r.saturationRaw, revision);
    r.missingFrames = u16(b + 15);
    return r;
}

uint32_t StatsChannelRecord::decodeSaturation(uint16_t raw, uint8_t revision) {
    if (revision > 2 && (raw & 0x8000u))
        return (static_cast<uint32_t>(raw) << 4) & 0x7FFF0u;
    return raw;
}
