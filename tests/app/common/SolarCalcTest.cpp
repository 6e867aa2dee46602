/*
 * Tests the sunrise, solar noon and sunset functions against reference times and against relations
 * their results must keep. initSolarCalc stores a time-zone offset and a position that every later
 * getter reads, so each test sets it first. Day arguments and results are local seconds, meaning
 * local clock fields counted as if they were UTC. Polar day and night give SOLAR_TIME_NONE for
 * sunrise and sunset while solar noon is still given.
 */
#include "common/SolarCalc.h"
#include "QtPrinters.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Local seconds of a local date and time: counted as if the local clock were UTC.
int64_t localSeconds(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    // Qt::UTC keeps the local fields unshifted, so 05:31:16 local becomes that day's seconds plus
    // 5 * 3600 + 31 * 60 + 16.
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::UTC).toSecsSinceEpoch();
}
// Fails when |got - expected| exceeds the tolerance and prints the difference in seconds.
void expectNear(int64_t got, int64_t expected, int64_t tolerance, const char* what) {
    EXPECT_LE(std::llabs(got - expected), tolerance)
        << what << ": expected " << expected << ", got " << got << ", difference " << got - expected
        << " s, tolerance " << tolerance << " s";
}
} // namespace

// Reference: the NOAA solar calculator for 40 N, 105 W, UTC-6 on 2010-06-21.
TEST(SolarCalc, MatchesNoaaForAWholeHourZone) {
    // An offset in whole hours, here -6, then latitude and longitude in degrees.
    initSolarCalc(-6, 40.0, -105.0);
    const int64_t day = localSeconds(2010, 6, 21);
    expectNear(getSunriseTime(day), localSeconds(2010, 6, 21, 5, 31, 16), 60, "sunrise");
    expectNear(getSolarNoonTime(day), localSeconds(2010, 6, 21, 13, 1, 42), 60, "solar noon");
    expectNear(getSunsetTime(day), localSeconds(2010, 6, 21, 20, 32, 9), 60, "sunset");
    EXPECT_EQ(solarTimeText(getSunriseTime(day)), "05:31");
    EXPECT_EQ(gettzOffset(), -6);
    EXPECT_EQ(gettzOffsetSeconds(), -6 * 3600);

    // The seconds overload gives the same for a whole-hour zone.
    const int64_t sunrise = getSunriseTime(day);
    // The std::chrono::seconds overload with -21600 s must give the same sunrise as the hours
    // overload.
    initSolarCalc(std::chrono::seconds(-6 * 3600), 40.0, -105.0);
    EXPECT_EQ(getSunriseTime(day), sunrise);
}

// New Delhi, UTC+05:30, 2010-06-21: noon 12:22:52, daylight 13 h 58 min (NOAA formulas).
TEST(SolarCalc, HalfHourZoneTakesTheOffsetInSeconds) {
    // gettzOffset() then reports 5, the whole-hour part of 5 h 30 min, while the times use the
    // full offset.
    initSolarCalc(std::chrono::hours(5) + std::chrono::minutes(30), 28.6139, 77.2090);
    EXPECT_EQ(gettzOffset(), 5);
    const int64_t day = localSeconds(2010, 6, 21);
    expectNear(getSunriseTime(day), localSeconds(2010, 6, 21, 5, 23, 53), 60, "sunrise");
    expectNear(getSolarNoonTime(day), localSeconds(2010, 6, 21, 12, 22, 52), 60, "solar noon");
    expectNear(getSunsetTime(day), localSeconds(2010, 6, 21, 19, 21, 51), 60, "sunset");
}

TEST(SolarCalc, OnlyTheDateCounts) {
    initSolarCalc(2, 52.5, 13.4);
    // One second after midnight and one second before the next midnight give the same sunrise; the
    // next date differs.
    const int64_t early = getSunriseTime(localSeconds(2021, 3, 1, 0, 0, 1));
    EXPECT_EQ(getSunriseTime(localSeconds(2021, 3, 1, 23, 59, 59)), early);
    EXPECT_NE(getSunriseTime(localSeconds(2021, 3, 2)), early);

    // Dates before 1970 divide toward zero.
    EXPECT_EQ(getunixDays(-1), 0);
    EXPECT_EQ(getunixDays(-86401), -1);
}

TEST(SolarCalc, NoonIsMidwayAtGreenwich) {
    initSolarCalc(0, 0.0, 0.0);
    const int64_t day = localSeconds(2015, 11, 3);
    // At longitude 0 and offset 0, noon as a fraction of the day is 0.5 less the equation of time
    // in minutes divided by 1440.
    EXPECT_NEAR(getSolarNoonfrac(day), 0.5 - getEOT(day) / 1440, 1e-12);
    // Sunrise and sunset lie symmetrically about solar noon, so their sum in seconds is twice
    // noon's day fraction times 86400.
    EXPECT_NEAR(getSunrise(day) + getSunset(day), 2 * getSolarNoonDays(day) * 86400, 1e-6);
    // Each degree of the sunrise hour angle is 4 minutes, counted on both sides of noon, so the
    // duration is 8 times the angle.
    EXPECT_NEAR(getSunDuration(day), 8 * getHAS(day), 1e-9);
}

TEST(SolarCalc, PolarDayAndNightGiveNoTimes) {
    // On 21 June, 80 N has polar day and 80 S polar night; in both the hour angle is NaN.
    for (const double lat : {80.0, -80.0}) {
        initSolarCalc(0, lat, 15.0);
        const int64_t day = localSeconds(2020, 6, 21);
        EXPECT_TRUE(std::isnan(getHAS(day))) << lat;
        EXPECT_TRUE(std::isnan(getSunrise(day))) << lat;
        EXPECT_EQ(getSunriseTime(day), SOLAR_TIME_NONE) << lat;
        EXPECT_EQ(getSunsetTime(day), SOLAR_TIME_NONE) << lat;
        // Missing times are shown as an em dash.
        EXPECT_EQ(solarTimeText(getSunsetTime(day)), "\u2014");
        EXPECT_NE(getSolarNoonTime(day), SOLAR_TIME_NONE);
    }
}
