/*
 * Builds the continuous 2400 Hz tree. It has the segmented tree's stages down to 300 Hz plus a
 * 34-window estimator at 2400 Hz, then a 150 Hz stage and halvings until an estimator reaches the
 * minimum frequency.
 */
#include "vtlib/engine/DecimationTree_K712_TD2400_Cont.h"

DecimationTree_K712_TD2400_Cont::DecimationTree_K712_TD2400_Cont(double samplingRate, double minFrequency,
                                                                 char channelType, float eLineLength,
                                                                 const CalibrationLUT& lut,
                                                                 unsigned int maxBlockLength, bool fieldUnits,
                                                                 float combFilter)
    : DecimationTree_Base(samplingRate, minFrequency) {
    const Channel channel{channelType, eLineLength, lut};
    makeRoot(true, maxBlockLength, fieldUnits);
    auto x2400 = addCombStage(root, combFilter);
    attach(x2400, channel, 34, defaultCycles, 0.5);
    attach(x2400, channel, 68, defaultCycles, 0.5);
    auto t1200 = addHalving(x2400);
    attach(t1200, channel, 68, defaultCycles, 0.5);
    auto t600 = addHalving(t1200);
    attach(t600, channel, 68, defaultCycles, 0.5);
    auto t300 = addHalving(t600);
    // Zero overlap at 300 Hz only; every other stage overlaps by half.
    attach(t300, channel, 60, {13, 11, 9}, 0.0);
    auto stage = addHalving(t300);
    attach(stage, channel, 60, defaultCycles, 0.5);
    // The 150 Hz estimator is not tested, so at least one more halving always follows it.
    for (;;) {
        stage = addHalving(stage);
        auto est = attach(stage, channel, 60, defaultCycles, 0.5);
        if (reachedMinimum(*est))
            break;
    }
    initEstimationParams();
}
