/*
 * Builds the full-rate tree: an optional 4:1 stage, the 24 kHz section down to 300 Hz, then
 * halvings until an estimator reaches the minimum frequency.
 */
#include "vtlib/engine/DecimationTree_K712_Raw.h"

#include "vtlib/dsp/FirTables.h"

DecimationTree_K712_Raw::DecimationTree_K712_Raw(double samplingRate, double minFrequency, char channelType,
                                                 float eLineLength, const CalibrationLUT& lut,
                                                 unsigned int maxBlockLength, bool fieldUnits,
                                                 float combFilter)
    : DecimationTree_Base(samplingRate, minFrequency) {
    const Channel channel{channelType, eLineLength, lut};
    makeRoot(true, maxBlockLength, fieldUnits);
    auto x24 = root;
    // 96000 Hz takes the 4:1 stage down to 24000 Hz, while 24000 Hz enters the section at the
    // root.
    if (samplingRate > 95900.0)
        x24 = root->addChild(FIR_65_DIV4, FIR_65_DIV4_N, 4, 1, "");
    auto stage = build24kSection(x24, channel, combFilter, true);

    // Longer windows at low frequencies overlap more, to keep the number of estimates up.
    double overlap = 0.5;
    for (;;) {
        stage = addHalving(stage);
        auto est = attach(stage, channel, 60, defaultCycles, overlap);
        // The overlap chosen here applies to the next halving, so the first one always gets 0.5.
        // At or below 0.005 Hz the last value stays.
        const double f = est->get_frequencies().back();
        if (f > 0.5)
            overlap = 0.5;
        else if (f > 0.05)
            overlap = 0.8;
        else if (f > 0.005)
            overlap = 0.9;
        if (reachedMinimum(*est))
            break;
    }
    initEstimationParams();
}
