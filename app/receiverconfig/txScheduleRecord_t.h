#pragma once

#include "receiverconfig/txScheduleHeader_t.h"

#include <QByteArray>
#include <QMetaType>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <vector>

// One 21-byte record of a transmitter frequency schedule, little-endian, no padding:
//   0 float32 frequency [Hz]   4 uint16 duration [s] (0xFFFF: continuous)   6 uint8 flag
//   7 float32 current [A]      11 uint16 parameter   13 uint16 parameter   15..20 reserved
struct txScheduleRecord_t {
    static constexpr int SIZE = 21;
    static constexpr uint16_t CONTINUOUS = 0xFFFF;

    float frequency = 0.0f;
    uint16_t duration = 0;
    uint8_t flag = 0;
    float current = 0.0f;
    uint16_t parameter1 = 0;
    uint16_t parameter2 = 0;
    uint8_t reserved15[6] = {};

    QByteArray toBytes() const;
    // The record at data[offset]; the caller makes sure 21 bytes are there.
    static txScheduleRecord_t fromBytes(const QByteArray& data, int offset);

    bool operator==(const txScheduleRecord_t& other) const { return toBytes() == other.toBytes(); }
};
Q_DECLARE_METATYPE(txScheduleRecord_t)
Q_DECLARE_METATYPE(std::vector<txScheduleRecord_t>)

// Whether record i is transmitted. A mask shorter than the records counts the records
// without a flag as enabled, as a recording's schedule (which has no mask) does.
inline bool txScheduleRecordEnabled(const QVector<bool>& mask, std::size_t i) {
    return i >= static_cast<std::size_t>(mask.size()) || mask.at(static_cast<int>(i));
}

void registerTxScheduleMetaTypes();
