/*
 * Derives a header's sample rate and checks that the header is one the readers accept.
 */
#include "vtlib/recording/tsHeaderV1_S.h"

#include <cmath>

double tsHeaderSampleRate(const tsHeaderV1_S& header) {
    // Example: mantissa 240 and exponent 2 give 24000 Hz.
    return header.sampleRateMantissa * std::pow(10.0, header.sampleRateExponent);
}

bool validateTsHeader(const tsHeaderV1_S& header) {
    const bool knownType = header.fileType == 1 || header.fileType == 2 || header.fileType == 19;
    return knownType && header.headerLength == 128 && header.sampleRateMantissa >= 30 &&
           header.bytesPerSample > 2;
}
