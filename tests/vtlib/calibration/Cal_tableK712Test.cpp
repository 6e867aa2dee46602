/*
 * Checks the calibration schedule Cal_tableK712 builds for a sample rate: a sensor table of
 * frequency steps and four internal groups, each step carrying frequency, start, duration, cycle
 * and sample counts, and harmonics. The 24 kHz test pins chosen rows, cursors and group
 * fingerprints. The 96 kHz test applies addFreqsFor96K and compares the result against an
 * unmodified table of the same rate, then relates two rates step by step.
 */
#include "vtlib/calibration/Cal_tableK712.h"

#include <gtest/gtest.h>

TEST(Cal_tableK712, SchedulesAt24kHz) {
    const Cal_tableK712 t(24000);
    ASSERT_EQ(t.sensorCalTable.size(), 34u);
    EXPECT_EQ(t.sensorCursor, 2010);
    EXPECT_EQ(t.internalCursor, 314);
    struct Step {
        size_t index;
        double f;
        int64_t start, duration;
        double cycles;
        int32_t samples;
    };
    // Cycles are frequency times duration and samples are rate times duration, compared as exact
    // doubles. Step 26 gives 0.78 * 40 = 31.200000000000003 cycles and 24000 * 40 = 960000
    // samples.
    for (const Step& s :
         {Step{0, 10240, 0, 4, 40960, 96000}, Step{7, 5120, 35, 5, 25600, 120000},
          Step{26, 0.78, 222, 40, 31.200000000000003, 960000},
          Step{28, 0.14, 304, 100, 14.000000000000002, 2400000}, Step{33, 0.01, 1509, 500, 5, 12000000}}) {
        const CalFreqStep_S& c = t.sensorCalTable[s.index];
        EXPECT_EQ(c.frequency, s.f) << s.index;
        EXPECT_EQ(c.start, s.start) << s.index;
        EXPECT_EQ(c.duration, s.duration) << s.index;
        EXPECT_EQ(c.numCycles, s.cycles) << s.index;
        EXPECT_EQ(c.numSamples, s.samples) << s.index;
        EXPECT_EQ(c.sampleRate, 24000.0);
        EXPECT_EQ(c.harmonics[0], 0);
    }

    ASSERT_EQ(t.internalCalTable.size(), 4u);
    // The group sizes add up to 34, the same count as the sensor table.
    const size_t counts[] = {14, 8, 6, 6};
    const int64_t firstStarts[] = {0, 73, 118, 162};
    const char* electric[] = {"00390000", "81390000", "82390000", "83390000"};
    const char* magnetic[] = {"00150000", "811D0000", "821D0000", "831D0000"};
    for (size_t g = 0; g < 4; ++g) {
        EXPECT_EQ(t.internalCalTable[g].steps.size(), counts[g]);
        EXPECT_EQ(t.internalCalTable[g].steps.front().start, firstStarts[g]);
        EXPECT_EQ(t.internalCalTable[g].electricFingerprint, electric[g]);
        EXPECT_EQ(t.internalCalTable[g].magneticFingerprint, magnetic[g]);
    }
    // 1920000 samples at 24000 Hz is an 80-second step.
    const CalFreqStep_S& last = t.internalCalTable[3].steps[5];
    EXPECT_EQ(last.frequency, 0.2);
    EXPECT_EQ(last.start, 233);
    EXPECT_EQ(last.numSamples, 1920000);
    EXPECT_EQ(t.internalCalTable[2].steps[5].start, 150);
}

TEST(Cal_tableK712, AdaptationFor96kHzReceivers) {
    Cal_tableK712 t(96000);
    const Cal_tableK712 plain(96000);
    t.addFreqsFor96K();
    const auto& g = t.internalCalTable;
    // A harmonic list ends at its first zero, so a zero at index 0 means no harmonics are listed.
    EXPECT_EQ(g[0].steps[0].harmonics[0], 3);
    EXPECT_EQ(g[0].steps[0].harmonics[1], 0);
    EXPECT_EQ(g[0].steps[9].harmonics[0], 0) << "3200 Hz analyses its fundamental only";
    EXPECT_EQ(g[1].steps[0].harmonics[2], 7);
    EXPECT_EQ(g[1].steps[1].harmonics[1], 9);
    EXPECT_EQ(g[2].steps[3].harmonics[1], 5);
    // At 96000 Hz, 14 cycles in 10 s and 4 cycles in 20 s give 960000 and 1920000 samples; the
    // last step's start stays as in the unmodified table.
    EXPECT_EQ(g[3].steps[4].numCycles, 14);
    EXPECT_EQ(g[3].steps[4].duration, 10);
    EXPECT_EQ(g[3].steps[4].numSamples, 960000);
    EXPECT_EQ(g[3].steps[5].numCycles, 4);
    EXPECT_EQ(g[3].steps[5].duration, 20);
    EXPECT_EQ(g[3].steps[5].numSamples, 1920000);
    EXPECT_EQ(g[3].steps[5].start, plain.internalCalTable[3].steps[5].start);

    // Tables of two rates differ only in rate and sample counts.
    const Cal_tableK712 low(24000);
    for (size_t i = 0; i < low.sensorCalTable.size(); ++i) {
        EXPECT_EQ(low.sensorCalTable[i].frequency, plain.sensorCalTable[i].frequency);
        // The same duration at four times the rate gives four times the samples, checked step by
        // step.
        EXPECT_EQ(low.sensorCalTable[i].numSamples * 4, plain.sensorCalTable[i].numSamples) << i;
    }
}
