/*
 * Computes the sun's position and its rise, noon and set times for a local time stamp. calcSolar
 * reads the zone offset, latitude, longitude and timeFracDay from the state it is given, and fills
 * in every other field. initSolarCalc sets the zone offset and coordinates on one shared state.
 * Each getter reruns calcSolar on that state for its own time and returns one field, so
 * initSolarCalc must come first and every getter overwrites the same state.
 */
#include "common/SolarCalc.h"

#include <cmath>
#include <cstdio>

namespace {
// The single-precision values of pi/180 and 180/pi, as the spreadsheet port used them.
constexpr double D2R = 0.01745329238474369;
constexpr double R2D = 57.295780181884766;
// cos(90.833 deg): the sun's centre 0.833 deg below the horizon (refraction and radius).
constexpr double COS_ZENITH_SUNRISE = -0.014538068223208935;

// Zero-initialised: until initSolarCalc runs, the zone offset, the coordinates and timeFracDay are
// all zero.
SolarState g_state{};

// Floored remainder, never negative for a positive m: mod(-30, 360) is 330.
double mod(double x, double m) {
    return x - std::floor(x / m) * m;
}
double sinD(double deg) {
    return std::sin(deg * D2R);
}
double cosD(double deg) {
    return std::cos(deg * D2R);
}
double tanD(double deg) {
    return std::tan(deg * D2R);
}

// The NaN of a polar day or night becomes SOLAR_TIME_NONE; finite values are truncated toward
// zero.
int64_t truncatedTime(double seconds) {
    return std::isfinite(seconds) ? static_cast<int64_t>(seconds) : SOLAR_TIME_NONE;
}

SolarState& computed(time_t localSeconds) {
    calcSolar(localSeconds, &g_state);
    return g_state;
}

void init(int tzOffsetSeconds, double latitude, double longitude) {
    g_state.tzOffsetSeconds = tzOffsetSeconds;
    // Whole hours, truncated: +5:30 (19800 s) stores 5, and −9:30 stores −9.
    g_state.tzOffset = tzOffsetSeconds / 3600;
    g_state.lat = latitude;
    g_state.lon = longitude;
}
} // namespace

extern "C" {

// Takes whole hours only; zones off the hour need the std::chrono overload.
void initSolarCalc(int tzOffsetHours, double latitude, double longitude) {
    init(tzOffsetHours * 3600, latitude, longitude);
}

void calcSolar(time_t localSeconds, SolarState* s) {
    // The zone offset as a fraction of a day; it is subtracted from JDN so that the Julian day
    // counts from UTC.
    const double tzDays = s->tzOffsetSeconds / 86400.0;
    const double lat = s->lat;

    // Whole days of the local time since the Unix epoch, truncated toward zero.
    s->unixDays = static_cast<int64_t>(localSeconds) / 86400;
    // 2440587.5 is the Julian day at which Unix time starts; the part of the day comes from the
    // state's timeFracDay, not from localSeconds.
    s->JDN = 2440587.5 + static_cast<double>(s->unixDays) + s->timeFracDay - tzDays;
    // Julian centuries since Julian day 2451545.0; every series below is a polynomial in this T.
    s->JCN = (s->JDN - 2451545.0) / 36525.0;
    const double T = s->JCN;

    s->GMLS = mod(280.46646 + T * (36000.76983 + 0.0003032 * T), 360.0);
    s->GMAS = 357.52911 + T * (35999.05029 - 0.0001537 * T);
    s->EEO = 0.016708634 - T * (0.000042037 + 0.0000001267 * T);

    s->SEC = sinD(s->GMAS) * (1.914602 - T * (0.004817 + 0.000014 * T)) +
             sinD(2 * s->GMAS) * (0.019993 - 0.000101 * T) + sinD(3 * s->GMAS) * 0.000289;
    s->STL = s->GMLS + s->SEC;
    s->STA = s->GMAS + s->SEC;
    s->SRV = 1.000001018 * (1 - s->EEO * s->EEO) / (1 + s->EEO * cosD(s->STA));

    s->SAL = s->STL - 0.00569 - 0.00478 * sinD(125.04 - 1934.136 * T);
    s->MOE = 23 + (26 + (21.448 - T * (46.815 + T * (0.00059 - 0.001813 * T))) / 60) / 60;
    s->OC = s->MOE + 0.00256 * cosD(125.04 - 1934.136 * T);

    s->SRA = R2D * std::atan2(cosD(s->OC) * sinD(s->SAL), cosD(s->SAL));
    s->SDec = R2D * std::asin(sinD(s->OC) * sinD(s->SAL));
    s->vy = tanD(s->OC / 2) * tanD(s->OC / 2);

    const double y = s->vy, e = s->EEO, L = s->GMLS, M = s->GMAS;
    // The bracket is in radians; R2D makes it degrees and the factor 4 makes it minutes, at four
    // minutes per degree.
    s->EOT = 4 * R2D *
             (y * sinD(2 * L) - 2 * e * sinD(M) + 4 * e * y * sinD(M) * cosD(2 * L) -
              0.5 * y * y * sinD(4 * L) - 1.25 * e * e * sinD(2 * M));

    // No real value inside a polar day or night: HAS and everything after it is NaN.
    s->HAS = R2D * std::acos(COS_ZENITH_SUNRISE / (cosD(lat) * cosD(s->SDec)) - tanD(lat) * tanD(s->SDec));

    const double days = static_cast<double>(s->unixDays) + tzDays;
    // Meridian crossing as a fraction of the day: longitude 0 and an EOT of 0 give 0.5, which is
    // midday.
    s->SolarNoonfrac = (720 - 4 * s->lon - s->EOT) / 1440;
    s->SolarNoonDays = s->SolarNoonfrac + days;
    // Example: unixDays 19000, offset 0 and a fraction of 0.5 give 1641643200.
    s->SolarNoonTime = truncatedTime(s->SolarNoonDays * 86400);

    // Rise and set lie 4·HAS minutes either side of noon, so an HAS of 90 puts them six hours from
    // noon.
    s->Sunrise = (s->SolarNoonfrac - 4 * s->HAS / 1440 + days) * 86400;
    s->Sunset = (s->SolarNoonfrac + 4 * s->HAS / 1440 + days) * 86400;
    s->SunriseTime = truncatedTime(s->Sunrise);
    s->SunsetTime = truncatedTime(s->Sunset);
    // Minutes of daylight: 2·HAS degrees at four minutes per degree.
    s->SunDuration = 8 * s->HAS;

    s->TST = mod(s->timeFracDay * 1440 + s->EOT + 4 * s->lon - s->tzOffsetSeconds / 60.0, 1440);
    // Four minutes per degree, shifted so that a TST of 720 minutes gives an HA of 0.
    s->HA = s->TST / 4 < 0 ? s->TST / 4 + 180 : s->TST / 4 - 180;

    s->SZA = R2D * std::acos(sinD(lat) * sinD(s->SDec) + cosD(lat) * cosD(s->SDec) * cosD(s->HA));
    s->SEA = 90 - s->SZA;

    const double el = s->SEA;
    const double t = tanD(el);
    // The band is chosen by elevation in degrees; each formula gives arcseconds, and dividing by
    // 3600 turns them into degrees.
    if (el > 85)
        s->AAR = 0;
    else if (el > 5)
        s->AAR = (58.1 / t - 0.07 / std::pow(t, 3) + 0.000086 / std::pow(t, 5)) / 3600;
    else if (el > -0.575)
        s->AAR = (1735 + el * (-518.2 + el * (103.4 + el * (-12.79 + el * 0.711)))) / 3600;
    else
        s->AAR = (-20.772 / t) / 3600;
    s->SEC_Corr = s->SEA + s->AAR;

    const double a = R2D * std::acos((sinD(lat) * cosD(s->SZA) - sinD(s->SDec)) / (cosD(lat) * sinD(s->SZA)));
    // An HA above 0 (TST past 720 minutes) and the rest use different terms, and both are wrapped
    // into 0..360.
    s->SAA = s->HA > 0 ? mod(a + 180, 360) : mod(540 - a, 360);
}

// Whole hours as init truncated them, not the exact offset.
int gettzOffset(void) {
    return g_state.tzOffset;
}
int gettzOffsetSeconds(void) {
    return g_state.tzOffsetSeconds;
}
double getlat(void) {
    return g_state.lat;
}
double getlon(void) {
    return g_state.lon;
}

// Each getter reruns the whole of calcSolar for t, so reading n fields costs n computations;
// gettimeFracDay returns the stored fraction, which calcSolar leaves unchanged.
double gettimeFracDay(time_t t) {
    return computed(t).timeFracDay;
}
int64_t getunixDays(time_t t) {
    return computed(t).unixDays;
}
double getJDN(time_t t) {
    return computed(t).JDN;
}
double getJCN(time_t t) {
    return computed(t).JCN;
}
double getGMLS(time_t t) {
    return computed(t).GMLS;
}
double getGMAS(time_t t) {
    return computed(t).GMAS;
}
double getEEO(time_t t) {
    return computed(t).EEO;
}
double getSEC(time_t t) {
    return computed(t).SEC;
}
double getSTL(time_t t) {
    return computed(t).STL;
}
double getSTA(time_t t) {
    return computed(t).STA;
}
double getSRV(time_t t) {
    return computed(t).SRV;
}
double getSAL(time_t t) {
    return computed(t).SAL;
}
double getMOE(time_t t) {
    return computed(t).MOE;
}
double getOC(time_t t) {
    return computed(t).OC;
}
double getSRA(time_t t) {
    return computed(t).SRA;
}
double getSDec(time_t t) {
    return computed(t).SDec;
}
double getvy(time_t t) {
    return computed(t).vy;
}
double getEOT(time_t t) {
    return computed(t).EOT;
}
double getHAS(time_t t) {
    return computed(t).HAS;
}
double getSolarNoonfrac(time_t t) {
    return computed(t).SolarNoonfrac;
}
double getSolarNoonDays(time_t t) {
    return computed(t).SolarNoonDays;
}
int64_t getSolarNoonTime(time_t t) {
    return computed(t).SolarNoonTime;
}
double getSunrise(time_t t) {
    return computed(t).Sunrise;
}
int64_t getSunriseTime(time_t t) {
    return computed(t).SunriseTime;
}
double getSunset(time_t t) {
    return computed(t).Sunset;
}
int64_t getSunsetTime(time_t t) {
    return computed(t).SunsetTime;
}
double getSunDuration(time_t t) {
    return computed(t).SunDuration;
}
double getTST(time_t t) {
    return computed(t).TST;
}
double getHA(time_t t) {
    return computed(t).HA;
}
double getSZA(time_t t) {
    return computed(t).SZA;
}
double getSEA(time_t t) {
    return computed(t).SEA;
}
double getAAR(time_t t) {
    return computed(t).AAR;
}
double getSEC_Corr(time_t t) {
    return computed(t).SEC_Corr;
}
double getSAA(time_t t) {
    return computed(t).SAA;
}

} // extern "C"

// Keeps the exact seconds: +5:30 stays 19800 in tzOffsetSeconds, while tzOffset becomes 5.
void initSolarCalc(std::chrono::seconds tzOffset, double latitude, double longitude) {
    init(static_cast<int>(tzOffset.count()), latitude, longitude);
}

std::string solarTimeText(int64_t localSeconds) {
    // A missing time is shown as an em dash.
    if (localSeconds == SOLAR_TIME_NONE)
        return "\u2014";
    // Seconds into the day, lifted into 0..86399 for times before 1970: −60 becomes 86340 and is
    // shown as "23:59".
    int64_t ofDay = localSeconds % 86400;
    if (ofDay < 0)
        ofDay += 86400;
    // Room for "HH:MM" and its terminator; the hour stays below 24, so the text is never cut
    // short.
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay % 3600 / 60));
    return text;
}
