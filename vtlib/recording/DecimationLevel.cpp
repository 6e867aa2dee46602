/*
 * Lists the decimation levels a scheme describes and gives the highest usable frequency of a
 * recording. The new form reads three segment-length fields and two flags for the
 * always-continuous 150 and 30 Hz levels. The old form reads two segment fields and always adds
 * the 150 Hz level.
 */
#include "vtlib/recording/DecimationLevel.h"

#include "vtlib/base/TimeSeriesConstants.h"

std::vector<DecimationLevel> getDecimationLevelsInfo(decimationScheme& scheme) {
    std::vector<DecimationLevel> levels;
    const uint32_t period = decimationPeriodOfCode(scheme.periodCode());
    // This is checked first, so a scheme with an unusable period code yields no levels even when
    // its bits are set.
    if (period == 0)
        return levels;

    if (scheme.isNewForm()) {
        if (scheme.bits4to9())
            levels.push_back({TS_EXTENSION_96k, scheme.bits4to9(), 96000, false, false});
        if (scheme.bits10to15())
            levels.push_back(
                {TS_EXTENSION_24k, scheme.bits10to15(), 24000, scheme.bits10to15() == period, false});
        if (scheme.bits16to21())
            levels.push_back(
                {TS_EXTENSION_2400, scheme.bits16to21(), 2400, scheme.bits16to21() == period, false});
        if (scheme.bit22())
            levels.push_back({TS_EXTENSION_150, period, 150, true, true});
        if (scheme.bit23())
            levels.push_back({TS_EXTENSION_30, period, 30, true, true});
    } else {
        // Only the low 16 bits count in the old form.
        if (scheme.bits4to9())
            levels.push_back({TS_EXTENSION_TD1, scheme.bits4to9(), 24000, false, false});
        if (scheme.bits10to15())
            levels.push_back(
                {TS_EXTENSION_TD10, scheme.bits10to15(), 2400, scheme.bits10to15() == period, false});
        levels.push_back({TS_EXTENSION_TD160, period, 150, true, true});
    }
    return levels;
}

double getDigitalRange(bool decimated, double sampleRate, decimationScheme scheme) {
    if (decimated) {
        // The levels are tried fastest first, and each gives half its level's rate: 96000 / 2 =
        // 48000. A decimated scheme with no bit set falls through to half the sample rate.
        if (scheme.bits4to9())
            return 48000.0;
        if (scheme.bits10to15())
            return 12000.0;
        if (scheme.bits16to21())
            return 1200.0;
        if (scheme.bit22())
            return 75.0;
        if (scheme.bit23())
            return 15.0;
    }
    return sampleRate / 2.0;
}
