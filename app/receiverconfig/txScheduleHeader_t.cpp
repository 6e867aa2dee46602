/*
 * Writes and reads the 20-byte header field by field at fixed offsets, with explicit little-endian
 * conversion. The bytes therefore do not depend on the struct's padding or on the host's byte
 * order. fromBytes reverses toBytes exactly, reserved bytes included, which equality relies on.
 */
#include "receiverconfig/txScheduleHeader_t.h"

#include <QtEndian>

#include <cstring>

QByteArray txScheduleHeader_t::toBytes() const {
    QByteArray out(SIZE, '\0');
    uchar* p = reinterpret_cast<uchar*>(out.data());
    p[0] = fixed0;
    p[1] = fixed1;
    std::memcpy(p + 2, reserved2, sizeof reserved2);
    qToLittleEndian<quint32>(sampleRate, p + 6);
    p[10] = gapSeconds;
    p[11] = recordCount;
    std::memcpy(p + 12, reserved12, sizeof reserved12);
    return out;
}

txScheduleHeader_t txScheduleHeader_t::fromBytes(const QByteArray& data) {
    txScheduleHeader_t header;
    // No partial read: a short input gives the default header. Bytes past the first 20 are
    // ignored.
    if (data.size() < SIZE)
        return header;
    const uchar* p = reinterpret_cast<const uchar*>(data.constData());
    header.fixed0 = p[0];
    header.fixed1 = p[1];
    std::memcpy(header.reserved2, p + 2, sizeof header.reserved2);
    header.sampleRate = qFromLittleEndian<quint32>(p + 6);
    header.gapSeconds = p[10];
    header.recordCount = p[11];
    std::memcpy(header.reserved12, p + 12, sizeof header.reserved12);
    return header;
}
