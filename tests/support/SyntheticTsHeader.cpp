/*
 * Turns a sample rate into the header's 16-bit mantissa and power-of-ten exponent, and lays the
 * header fields out at their fixed offsets in a zero-filled 128-byte array.
 */
#include "support/SyntheticTsHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "support/SyntheticBytes.h"

namespace orvtest {

void SyntheticTsHeader::setSampleRate(double hz) {
    int exponent = 0;
    double mantissa = hz;
    // Shrinks rates above 65535: 96000 becomes 9600 x 10^1, and 123456 becomes 12345.6 x 10^1,
    // later rounded to 12346.
    while (std::fabs(mantissa) > 65535.0 || (exponent < 0 && mantissa != std::floor(mantissa))) {
        mantissa /= 10.0;
        ++exponent;
    }
    // Sub-integer rates (stacked files) keep a negative exponent.
    while (mantissa != std::floor(mantissa) && std::fabs(mantissa * 10.0) <= 65535.0) {
        mantissa *= 10.0;
        --exponent;
    }
    rateMantissa = static_cast<uint16_t>(std::lround(mantissa));
    rateExponent = static_cast<int8_t>(exponent);
}

std::array<uint8_t, 128> SyntheticTsHeader::encode() const {
    std::array<uint8_t, 128> h{};
    uint8_t* p = h.data();
    p[0] = fileType;
    p[1] = version;
    putU16(p + 2, headerLength);
    putU32(p + 20, startTime);
    p[24] = channel;
    putU16(p + 29, secondsPerFile);
    // Longer names are cut to 16 bytes, and a name of exactly 16 has no NUL.
    std::memcpy(p + 31, boardName.data(), std::min<std::size_t>(boardName.size(), 16));
    putU32(p + 47, firmware);
    std::memcpy(p + 51, fingerprint.data(), 8);
    putU16(p + 59, rateMantissa);
    p[61] = static_cast<uint8_t>(rateExponent);
    p[62] = bytesPerSample;
    putU16(p + 67, decimationLevel);
    putF32(p + 71, longitude);
    putF32(p + 75, latitude);
    putF32(p + 79, altitude);
    putF32(p + 107, minValue);
    putF32(p + 111, maxValue);
    // Version 1 or lower stores only the low 16 bits of the scheme.
    if (version <= 1)
        putU16(p + 119, static_cast<uint16_t>(scheme));
    else
        putU32(p + 119, scheme);
    return h;
}

} // namespace orvtest
