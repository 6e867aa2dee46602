#pragma once

#include <QByteArray>
#include <QMetaType>

#include <cstdint>

// The 20-byte header of a transmitter frequency schedule, little-endian, no padding:
//   0 uint8 fixed (10)   1 uint8 fixed (2)   2..5 reserved   6 uint32 sampleRate
//   10 uint8 gapSeconds  11 uint8 recordCount   12..19 reserved
// Headers from a recording are carried byte for byte: the uninterpreted bytes are kept.
struct txScheduleHeader_t {
    static constexpr int SIZE = 20;

    uint8_t fixed0 = 0;
    uint8_t fixed1 = 0;
    uint8_t reserved2[4] = {};
    uint32_t sampleRate = 0;
    uint8_t gapSeconds = 0;
    uint8_t recordCount = 0;
    uint8_t reserved12[8] = {};

    QByteArray toBytes() const;
    // The header at the start of data; the all-zero header when fewer than 20 bytes are given.
    static txScheduleHeader_t fromBytes(const QByteArray& data);

    bool operator==(const txScheduleHeader_t& other) const { return toBytes() == other.toBytes(); }
    bool operator!=(const txScheduleHeader_t& other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(txScheduleHeader_t)
