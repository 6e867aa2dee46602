/*
 * Encodes and decodes the 21-byte record at fixed, partly unaligned offsets. Floats travel as
 * their 32-bit patterns, so a record survives a round trip bit for bit.
 * registerTxScheduleMetaTypes registers the schedule types under the given names so they can be
 * carried in QVariant and queued signal connections.
 */
#include "receiverconfig/txScheduleRecord_t.h"

#include <QtEndian>

#include <cstring>
#include <string>

namespace {

// memcpy takes the float's bit pattern without type-punning casts; the value is then written
// little-endian. It copies sizeof bits bytes, so it needs a 4-byte float.
void putFloat(uchar* p, float value) {
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint32>(bits, p);
}

float getFloat(const uchar* p) {
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

QByteArray txScheduleRecord_t::toBytes() const {
    QByteArray out(SIZE, '\0');
    uchar* p = reinterpret_cast<uchar*>(out.data());
    putFloat(p, frequency);
    qToLittleEndian<quint16>(duration, p + 4);
    p[6] = flag;
    // Offsets 7, 11 and 13 are not aligned, so every field goes through byte-wise helpers rather
    // than pointer casts.
    putFloat(p + 7, current);
    qToLittleEndian<quint16>(parameter1, p + 11);
    qToLittleEndian<quint16>(parameter2, p + 13);
    std::memcpy(p + 15, reserved15, sizeof reserved15);
    return out;
}

txScheduleRecord_t txScheduleRecord_t::fromBytes(const QByteArray& data, int offset) {
    txScheduleRecord_t record;
    // There is no bounds check here: a short array is read past its end. The caller's precondition
    // covers this.
    const uchar* p = reinterpret_cast<const uchar*>(data.constData()) + offset;
    record.frequency = getFloat(p);
    record.duration = qFromLittleEndian<quint16>(p + 4);
    record.flag = p[6];
    record.current = getFloat(p + 7);
    record.parameter1 = qFromLittleEndian<quint16>(p + 11);
    record.parameter2 = qFromLittleEndian<quint16>(p + 13);
    std::memcpy(record.reserved15, p + 15, sizeof record.reserved15);
    return record;
}

void registerTxScheduleMetaTypes() {
    qRegisterMetaType<txScheduleHeader_t>("txScheduleHeader_t");
    qRegisterMetaType<txScheduleRecord_t>("txScheduleRecord_t");
    qRegisterMetaType<std::vector<txScheduleRecord_t>>("std::vector<txScheduleRecord_t>");
    qRegisterMetaType<QVector<bool>>("QVector<bool>");
}
