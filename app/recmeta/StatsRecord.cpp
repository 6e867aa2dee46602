/*
 * Decodes a status record at fixed little-endian offsets; both temperature bytes are read as
 * signed, so stored values above 127 become negative.
 */
#include "recmeta/StatsRecord.h"

#include "recmeta/StatsBytes.h"

StatsRecord StatsRecord::fromBytes(const unsigned char* b) {
    using namespace statsbytes;
    StatsRecord r;
    r.word0 = u32(b);
    r.longitude = f32(b + 4);
    r.latitude = f32(b + 8);
    r.altitude = f32(b + 12);
    r.counter1 = u32(b + 16);
    r.counter2 = u32(b + 20);
    r.byte24 = b[24];
    r.satellites = b[25];
    r.word26 = u16(b + 26);
    r.temperature = static_cast<int8_t>(b[28]);
    r.batteryMv = u16(b + 29);
    r.cpuTemperature = static_cast<int8_t>(b[31]);
    return r;
}
