#include "vtlib/recording/DecimationLevel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Levels = std::vector<DecimationLevel>;

TEST(DecimationScheme, LevelsOfSchemeWords) {
    struct Case {
        uint32_t word;
        Levels levels;
    } cases[] = {
        // new form, 60 s period: 1 s of 24 kHz, continuous 150 Hz and 30 Hz
        {0x40C00401,
         {{".td_24k", 1, 24000, false, false},
          {".td_150", 60, 150, true, true},
          {".td_30", 60, 30, true, true}}},
        // old form, 30 s period: 1 s at 24 kHz and at 2400 Hz, 150 Hz always
        {0x0412,
         {{".td1", 1, 24000, false, false},
          {".td10", 1, 2400, false, false},
          {".td160", 30, 150, true, true}}},
        // new form: 2400 Hz seconds equal to the 60 s period make that level continuous
        {0x40000000u | (60u << 16) | (2u << 10) | (5u << 4) | 1u,
         {{".td_96k", 5, 96000, false, false},
          {".td_24k", 2, 24000, false, false},
          {".td_2400", 60, 2400, true, false}}},
        // old form with only the high bits of the new form set: those bits do not count
        {0x00C00001, {{".td160", 60, 150, true, true}}},
        {0, {{".td160", 1, 150, true, true}}},
        // new form without any level bit
        {0x40000001, {}},
        // period codes 14 and 15 name no period
        {0x0000040E, {}},
        {0x40C0040F, {}},
    };
    for (const Case& c : cases) {
        decimationScheme scheme(c.word);
        EXPECT_EQ(getDecimationLevelsInfo(scheme), c.levels) << std::hex << c.word;
    }
}

TEST(DecimationScheme, DigitalRange) {
    EXPECT_EQ(getDigitalRange(false, 24000, 0x40C00401), 12000);
    EXPECT_EQ(getDigitalRange(true, 24000, 0x40400001), 75);
    EXPECT_EQ(getDigitalRange(true, 24000, 0x40C00401), 12000);
    EXPECT_EQ(getDigitalRange(true, 24000, 0x40000011), 48000);
    EXPECT_EQ(getDigitalRange(true, 24000, 0x40010001), 1200);
    EXPECT_EQ(getDigitalRange(true, 24000, 0x00800001), 15); // bits 30-31 are not looked at
    EXPECT_EQ(getDigitalRange(true, 2400, 0x40000001), 1200);
}

TEST(DecimationScheme, PeriodCodes) {
    const unsigned periods[] = {1, 60, 30, 20, 15, 12, 10, 6, 5, 4, 3, 2, 3600, 600};
    for (unsigned code = 0; code < 14; ++code)
        EXPECT_EQ(DecimationPeriods_getIndexFromValue(periods[code]), code);
    EXPECT_EQ(DecimationPeriods_getIndexFromValue(7), 0xFFFFFFFFu);
    EXPECT_EQ(DecimationPeriods_getIndexFromValue(0), 0xFFFFFFFFu);
}

} // namespace
