#pragma once

// Sun position, sunrise and sunset of one site and day, after the NOAA solar
// calculation spreadsheet. Plain functions over one shared state; GUI thread only:
// initSolarCalc and the getters that follow it run as one sequence.
//
// Times in and out are local seconds: seconds since 1970-01-01 00:00 counted in the
// site's local time (UTC seconds plus the zone offset). Only the date of the input
// counts; everything is computed for local midnight at its start.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

// What the integer time getters return when the sun neither rises nor sets that day
// (polar day or night). Show it as solarTimeText does.
constexpr int64_t SOLAR_TIME_NONE = INT64_MIN;

struct SolarState {
    int tzOffset;       // hours east of UTC (whole hours of tzOffsetSeconds)
    double lat;         // degrees, north positive
    double lon;         // degrees, east positive
    double timeFracDay; // time of day as a fraction of a day; always 0
    int64_t unixDays;   // local days since 1970
    double JDN;         // Julian day
    double JCN;         // Julian century
    double GMLS;        // geometric mean longitude of the sun, degrees
    double GMAS;        // geometric mean anomaly of the sun, degrees
    double EEO;         // eccentricity of the earth's orbit
    double SEC;         // equation of the centre, degrees
    double STL;         // true longitude, degrees
    double STA;         // true anomaly, degrees
    double SRV;         // radius vector, AU
    double SAL;         // apparent longitude, degrees
    double MOE;         // mean obliquity of the ecliptic, degrees
    double OC;          // corrected obliquity, degrees
    double SRA;         // right ascension, degrees
    double SDec;        // declination, degrees
    double vy;          // tan^2(OC/2)
    double EOT;         // equation of time, minutes
    double HAS;         // hour angle of sunrise, degrees; NaN in polar day or night
    double SolarNoonfrac;
    double SolarNoonDays;
    int64_t SolarNoonTime; // local seconds
    double Sunrise;        // local seconds; NaN in polar day or night
    int64_t SunriseTime;   // local seconds, truncated; SOLAR_TIME_NONE in polar day or night
    double Sunset;
    int64_t SunsetTime;
    double SunDuration;  // minutes of daylight
    double TST;          // true solar time, minutes
    double HA;           // hour angle, degrees
    double SZA;          // zenith angle, degrees
    double SEA;          // elevation angle, degrees
    double AAR;          // atmospheric refraction, degrees
    double SEC_Corr;     // elevation corrected for refraction, degrees
    double SAA;          // azimuth, degrees clockwise from north
    int tzOffsetSeconds; // zone offset east of UTC in seconds (zones such as +05:30)
};

extern "C" {
// Zone offset in whole hours (kept for callers that have only hours).
void initSolarCalc(int tzOffsetHours, double latitude, double longitude);
void calcSolar(time_t localSeconds, SolarState* state);

int gettzOffset(void);
int gettzOffsetSeconds(void);
double getlat(void);
double getlon(void);

double gettimeFracDay(time_t localSeconds);
int64_t getunixDays(time_t localSeconds);
double getJDN(time_t localSeconds);
double getJCN(time_t localSeconds);
double getGMLS(time_t localSeconds);
double getGMAS(time_t localSeconds);
double getEEO(time_t localSeconds);
double getSEC(time_t localSeconds);
double getSTL(time_t localSeconds);
double getSTA(time_t localSeconds);
double getSRV(time_t localSeconds);
double getSAL(time_t localSeconds);
double getMOE(time_t localSeconds);
double getOC(time_t localSeconds);
double getSRA(time_t localSeconds);
double getSDec(time_t localSeconds);
double getvy(time_t localSeconds);
double getEOT(time_t localSeconds);
double getHAS(time_t localSeconds);
double getSolarNoonfrac(time_t localSeconds);
double getSolarNoonDays(time_t localSeconds);
int64_t getSolarNoonTime(time_t localSeconds);
double getSunrise(time_t localSeconds);
int64_t getSunriseTime(time_t localSeconds);
double getSunset(time_t localSeconds);
int64_t getSunsetTime(time_t localSeconds);
double getSunDuration(time_t localSeconds);
double getTST(time_t localSeconds);
double getHA(time_t localSeconds);
double getSZA(time_t localSeconds);
double getSEA(time_t localSeconds);
double getAAR(time_t localSeconds);
double getSEC_Corr(time_t localSeconds);
double getSAA(time_t localSeconds);
}

// Zone offset in seconds, exact for zones such as +05:30 or +05:45.
void initSolarCalc(std::chrono::seconds tzOffset, double latitude, double longitude);

// "HH:MM" of a local time in seconds, or an em dash for SOLAR_TIME_NONE.
std::string solarTimeText(int64_t localSeconds);
