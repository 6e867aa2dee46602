/*
 * Builds the segmented 24 kHz tree from the shared 24 kHz section, with the int value of depth
 * setting how far down it reaches.
 */
#include "vtlib/engine/DecimationTree_K712_TD24k.h"

DecimationTree_K712_TD24k::DecimationTree_K712_TD24k(double samplingRate, double minFrequency,
                                                     char channelType, float eLineLength,
                                                     const CalibrationLUT& lut, unsigned int maxBlockLength,
                                                     bool fieldUnits, float combFilter, TreeDepth depth)
    : DecimationTree_Base(samplingRate, minFrequency) {
    const Channel channel{channelType, eLineLength, lut};
    makeRoot(true, maxBlockLength, fieldUnits);
    const int d = static_cast<int>(depth);
    // Depth 2 or more stops at 4800 Hz, depth 1 reaches 300 Hz, and 0 or less adds the 150, 75 and
    // 37 Hz stages below that.
    auto stage = build24kSection(root, channel, combFilter, d <= 1);
    if (d <= 0) {
        auto s150 = addHalving(stage);
        attach(s150, channel, 60, defaultCycles, 0.5);
        auto s75 = addHalving(s150);
        attach(s75, channel, 60, defaultCycles, 0.5);
        auto s37 = addHalving(s75);
        attach(s37, channel, 60, {15, 13}, 0.5);
    }
    initEstimationParams();
}
