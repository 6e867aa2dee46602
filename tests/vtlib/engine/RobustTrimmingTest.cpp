#include "vtlib/engine/MTEditing.h"
#include "vtlib/engine/Robust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The residual a robust filter leaves understates the noise of the records it chose from: the
// mean of a gamma variable below its quantile against its whole mean.
TEST(RobustTrimming, ResidualInflationOfATrimmedGammaSet) {
    const struct {
        double kept, windows, expected, tolerance;
    } cases[] = {
        {1.0, 3.0, 1.0, 0.0},                                        // nothing rejected
        {0.0, 3.0, 1.0, 0.0},                                        // nothing kept
        {0.7, 1.0, 0.7 / (1.0 - 0.3 * (1.0 - std::log(0.3))), 1e-9}, // exponential, closed form
        {0.7, 0.2, 0.7 / (1.0 - 0.3 * (1.0 - std::log(0.3))), 1e-9}, // counts as one window
        {0.5, 2.0,
         0.5 / (1.0 - std::exp(-1.678346990) * (1.0 + 1.678346990 + 1.678346990 * 1.678346990 / 2.0)),
         1e-6},                                                // shape 2, median 1.6783
        {0.7, 1e4, 1.0 + 0.3477 / 0.7 / std::sqrt(1e4), 2e-4}, // nearly normal
    };
    for (const auto& c : cases)
        EXPECT_NEAR(trimmedResidualInflation(c.kept, c.windows), c.expected, c.tolerance)
            << c.kept << " kept of records of " << c.windows << " windows";
    // Less kept or fewer windows: a stronger understatement.
    EXPECT_GT(trimmedResidualInflation(0.5, 5), trimmedResidualInflation(0.7, 5));
    EXPECT_GT(trimmedResidualInflation(0.7, 2), trimmedResidualInflation(0.7, 20));
}

TEST(RobustTrimming, OnlyARobustFiltersRejectionsNarrowTheCount) {
    std::vector<CrossPowerOut_t> records(10);
    for (CrossPowerOut_t& r : records)
        r.numEstimates = 4;
    CrossPowerAvgOut average;
    average.numEstimates = 28;
    const std::vector<bool> allKept(10, true);
    std::vector<bool> seventy(10, true);
    seventy[2] = seventy[5] = seventy[8] = false;
    for (const std::vector<bool>& none : {std::vector<bool>(), allKept, std::vector<bool>(9, false)}) {
        CrossPowerAvgOut same = average;
        MTEditing::countRobustTrimming(same, records, none, 1.0);
        EXPECT_EQ(same.numEstimates, 28u);
        EXPECT_EQ(same.windowsAveraged, 0u);
    }
    CrossPowerAvgOut trimmed = average;
    MTEditing::countRobustTrimming(trimmed, records, seventy, 2.0);
    EXPECT_EQ(trimmed.numEstimates, uint64_t(std::llround(28 / trimmedResidualInflation(0.7, 2.0))));
    EXPECT_EQ(trimmed.windowsAveraged, 28u); // what was averaged stays known
    // A count never falls to zero, which would read as no estimates at all.
    CrossPowerAvgOut one = average;
    one.numEstimates = 1;
    MTEditing::countRobustTrimming(one, records, seventy, 1.0);
    EXPECT_EQ(one.numEstimates, 1u);
}
