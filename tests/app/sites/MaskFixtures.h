/*
 * Builds mask files byte by byte. master() writes the 512-byte master header, groupHeader() a
 * 256-byte group header from a Group, and freqRecord() and mpRecord() 128-byte frequency and range
 * records. append() joins these in file order. Every buffer starts zero-filled, so any field not
 * written stays zero. putU64 and getU64 copy through memcpy, using the host's byte order.
 */
#pragma once

// Mask files written byte by byte from the file's layout tables (offsets here, not from the
// program's records), and a capture of log messages and tray balloons.
#include "support/SyntheticBytes.h"

#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace maskfx {

using Bytes = std::vector<uint8_t>;

// Master header (512 bytes).
constexpr int M_MAGIC = 0, M_VERSION = 1, M_SITE = 2, M_GROUPS = 252, M_SEL0 = 256, M_MODE = 268;
// Group header (256 bytes).
constexpr int G_UID = 0, G_FLAG = 4, G_MODE = 5, G_ROT = 7, G_NAME = 11, G_NAMELEN = 75, G_OFFSET = 79,
              G_FREQS = 87, G_WB = 89, G_ROBUST = 93, G_MP = 97, G_TIME = 101, G_STATUS = 105, G_EDIT = 107;
// Frequency record (128 bytes) and its curve descriptors (32 bytes each).
constexpr int F_UID = 0, F_FLAG = 4, F_FREQ = 5, F_CURVES = 13, F_XY = 14, F_YX = 46;
constexpr int C_TYPE = 0, C_MP = 2, C_TIME = 3, C_ROBUST = 4;
// Curve records (128 bytes).
constexpr int R_KIND = 0, R_VERSION = 2, R_NAME = 3, R_ID = 67, R_BODY = 71;

// No terminator is written. The zero-filled buffer supplies one only if the text leaves a zero
// byte after it inside its field.
inline void putText(Bytes& b, size_t at, const std::string& s) {
    std::memcpy(b.data() + at, s.data(), s.size());
}
inline void putU64(uint8_t* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}
// memcpy reads the eight bytes without needing p to be aligned.
inline uint64_t getU64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// sel0 goes to M_SEL0, which loading reads as the uid of the group selected for resistivity. The
// mode is always written as 0.
inline Bytes master(uint8_t version, const std::string& site, int32_t groups, uint32_t sel0 = 0) {
    Bytes b(512, 0);
    b[M_MAGIC] = 7;
    b[M_VERSION] = version;
    putText(b, M_SITE, site);
    orvtest::putI32(&b[M_GROUPS], groups);
    orvtest::putU32(&b[M_SEL0], sel0);
    orvtest::putU16(&b[M_MODE], 0);
    return b;
}

struct Group {
    // The defaults describe a group with uid 1, workbench 1, no mask ids and no frequency data at
    // offset 0.
    uint32_t uid = 1, wb = 1, robust = 0, mp = 0, time = 0;
    uint16_t freqs = 0, edit = 1, mode = 0;
    int64_t offset = 0;
    std::string name = "WB";
};
// G_FLAG, G_ROT, G_NAMELEN and G_STATUS stay zero. The signed offset is stored as its unsigned bit
// pattern.
inline Bytes groupHeader(const Group& g) {
    Bytes b(256, 0);
    orvtest::putU32(&b[G_UID], g.uid);
    orvtest::putU16(&b[G_MODE], g.mode);
    putText(b, G_NAME, g.name);
    uint64_t off = uint64_t(g.offset);
    putU64(&b[G_OFFSET], off);
    orvtest::putU16(&b[G_FREQS], g.freqs);
    orvtest::putU32(&b[G_WB], g.wb);
    orvtest::putU32(&b[G_ROBUST], g.robust);
    orvtest::putU32(&b[G_MP], g.mp);
    orvtest::putU32(&b[G_TIME], g.time);
    orvtest::putU16(&b[G_EDIT], g.edit);
    return b;
}
// Curve types are 0 for XY and 1 for YX. By default each curve announces one range record, so a
// caller appends two curve records after this one.
inline Bytes freqRecord(uint32_t uid, double f, uint8_t mpXY = 1, uint8_t mpYX = 1) {
    Bytes b(128, 0);
    orvtest::putU32(&b[F_UID], uid);
    b[F_FLAG] = 1;
    orvtest::putF64(&b[F_FREQ], f);
    b[F_CURVES] = 2;
    orvtest::putU16(&b[F_XY + C_TYPE], 0);
    b[F_XY + C_MP] = mpXY;
    orvtest::putU16(&b[F_YX + C_TYPE], 1);
    b[F_YX + C_MP] = mpYX;
    return b;
}
// The arguments follow their byte order: maximum, minimum, phase end, phase start. The values -1,
// -1, 181, 181 give the placeholder for a curve without a range.
inline Bytes mpRecord(uint32_t id, double max, double min, double end, double start) {
    Bytes b(128, 0);
    orvtest::putU16(&b[R_KIND], 0);
    b[R_VERSION] = 1;
    putText(b, R_NAME, "MP");
    orvtest::putU32(&b[R_ID], id);
    orvtest::putF64(&b[71], max);
    orvtest::putF64(&b[79], min);
    orvtest::putF64(&b[87], end);
    orvtest::putF64(&b[95], start);
    return b;
}
inline void append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Qt messages and tray balloons while alive.
class Capture {
public:
    Capture();
    ~Capture();
    bool saw(const QString& part) const;
    QStringList messages;
    QStringList balloons;
};

} // namespace maskfx
