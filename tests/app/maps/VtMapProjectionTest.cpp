/*
 * Checks the map projection against independently computed plane coordinates for UTM and Web
 * Mercator. It also covers UTM zone lookup with its regional exceptions, hemisphere handling,
 * ordering and equality, and how conversion of invalid or unsupported input is logged and
 * reported. Warnings are read through a `MessageCapture` created before the call that should log
 * them.
 */
#include "maps/VtMapProjection.h"

#include "MapsTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {
::testing::AssertionResult near(double expected, double got, double tolerance) {
    // Returns a GoogleTest result instead of a bool, so a failure prints the expected value, the
    // actual value, the difference and the tolerance.
    if (std::abs(expected - got) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << " got " << got << " difference "
                                         << got - expected << " tolerance " << tolerance;
}
} // namespace

// Independent values: transverse Mercator by Krüger's series on WGS84 (k0 = 0.9996, false easting
// 500 000 m, no false northing) and spherical Web Mercator on R = 6 378 137 m.
TEST(VtMapProjection, ConvertsToIndependentPlaneValuesAndBack) {
    // Zones match the usual 6-degree rule except where the exceptions apply. For example, (-79.9 +
    // 180) / 6 = 16.7 gives zone 17, and (151.2093 + 180) / 6 = 55.2 gives zone 56. At 60 N, 5 E
    // the result is 32, not 31. Web Mercator has no zone and reports -1.
    const struct {
        double lat, lon;
        ProjectionType type;
        int zone;
        const char* name;
        double x, y;
    } cases[] = {
        {45, -79.9, UTM, 17, "UTM Zone 17N", 586696.835, 4983538.912},
        {-33.8688, 151.2093, UTM, 56, "UTM Zone 56S", 334368.634, -3749051.655},
        {60, 5, UTM, 32, "UTM Zone 32N", 276979.926, 6658157.202},
        {45, -79.9, WebMercator, -1, "Web Mercator", -8894427.314, 5621521.486},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QGeoCoordinate p(c.lat, c.lon);
        const VtMapProjection projection(c.type, p);
        EXPECT_EQ(projection.zone(), c.zone);
        EXPECT_EQ(projection.getName(), c.name);
        const VtMapCoordinate m = projection.toMapCoord(p);
        EXPECT_EQ(m.projection, c.type);
        // 1 cm on the plane is allowed. The round trip back to latitude and longitude must agree
        // to 1e-7 degrees.
        EXPECT_TRUE(near(c.x, m.x, 0.01));
        EXPECT_TRUE(near(c.y, m.y, 0.01));
        const QGeoCoordinate back = projection.toGeoCoord(m);
        EXPECT_TRUE(near(c.lat, back.latitude(), 1e-7));
        EXPECT_TRUE(near(c.lon, back.longitude(), 1e-7));
    }
}

TEST(VtMapProjection, ValidAreasAndNames) {
    const VtMapProjection mercator(WebMercator);
    EXPECT_EQ(mercator.getName(), "Web Mercator");
    // The Web Mercator area runs from x = -20037508 to 20037508 and from y = 20037508 downward, so
    // the rectangle's height is negative.
    EXPECT_EQ(mercator.getValidMappingArea(), QRectF(-20037508, 20037508, 40075016, -40075016));
    EXPECT_FALSE(mercator.isZoned());

    // With no coordinate, a UTM projection starts in zone 1 north.
    const VtMapProjection utm(UTM);
    EXPECT_EQ(utm.zone(), 1);
    EXPECT_EQ(utm.hemisphere(), QChar('N'));
    EXPECT_EQ(utm.getName(), "UTM Zone 1N");
    EXPECT_EQ(utm.definition(), "+proj=utm +zone=1 +ellps=WGS84 +units=m");
    const QRectF area = utm.getValidMappingArea();
    EXPECT_LT(area.height(), 0) << "corner 1 lies north of corner 2";

    // Latitude 0 counts as the southern hemisphere. South of the equator, y is negative because no
    // false northing is added.
    const VtMapProjection equator(UTM, QGeoCoordinate(0, 10));
    EXPECT_EQ(equator.hemisphere(), QChar('S'));
    EXPECT_TRUE(equator.getName().endsWith('S'));
    const VtMapProjection south(UTM, QGeoCoordinate(-10, 10));
    EXPECT_LT(south.toMapCoord(QGeoCoordinate(-10, 10)).y, 0);
}

// Longitude 180 maps to zone 60 and -180 to zone 1. At 78 N the Svalbard zones give 33, 32, 35 and
// 37. Latitudes outside the UTM band, longitudes beyond 180 and a NaN latitude return -1 and log a
// warning naming the bad value.
TEST(VtMapProjection, FindsUtmZonesWithTheNorwayAndSvalbardExceptions) {
    const VtMapProjection p(UTM);
    const struct {
        double lat, lon;
        int zone;
        const char* warning;
    } cases[] = {
        {45, -79.9, 17, nullptr},  {45, 180, 60, nullptr},   {45, -180, 1, nullptr},
        {60, 5, 32, nullptr},      {60, 2, 31, nullptr},     {78, 15, 33, nullptr},
        {78, 9, 32, nullptr},      {78, 30, 35, nullptr},    {78, 40, 37, nullptr},
        {84.5, 10, -1, "this lat84.5can not map to any UTM zone"},
        {-80.5, 10, -1, "this lat-80.5can not map to any UTM zone"},
        {10, 180.5, -1, "this lon180.5can not map to any UTM zone"},
        {10, -180.5, -1, "this lon-180.5can not map to any UTM zone"},
        {std::numeric_limits<double>::quiet_NaN(), 10, -1, "this latnancan not map to any UTM zone"},
    };
    for (const auto& c : cases) {
        MessageCapture capture;
        QGeoCoordinate where;
        where.setLatitude(c.lat);
        where.setLongitude(c.lon);
        // Each case gets its own capture, so a case with no warning must log nothing at all.
        EXPECT_EQ(p.findUTMZone(where), c.zone) << c.lat << " " << c.lon;
        if (c.warning)
            EXPECT_TRUE(capture.contains(c.warning)) << capture.messages.join('|').toStdString();
        else
            EXPECT_TRUE(capture.messages.isEmpty());
    }
}

TEST(VtMapProjection, LatitudeOutsideTheUtmBandEndsAsZoneOne) {
    MessageCapture capture;
    // The constructor falls back to zone 1 north after both the out-of-band warning and the
    // invalid-zone message.
    const VtMapProjection p(UTM, QGeoCoordinate(85, 10));
    EXPECT_TRUE(capture.contains("this lat85can not map to any UTM zone"));
    EXPECT_TRUE(capture.contains("Invalid zone ID, initializing UTM zone 1"));
    EXPECT_EQ(p.zone(), 1);
    EXPECT_EQ(p.hemisphere(), QChar('N'));
}

// The same zone in opposite hemispheres is neither equal nor ordered either way. Zone 17 north
// sorts before zone 18 north, and a copy compares equal.
TEST(VtMapProjection, HemispheresCompareUnequalAndUnordered) {
    VtMapProjection north(UTM), south(UTM);
    north.initialize(UTM, 17, true);
    south.initialize(UTM, 17, false);
    EXPECT_FALSE(north == south);
    EXPECT_FALSE(north < south);
    EXPECT_FALSE(south < north);
    VtMapProjection north18(UTM);
    north18.initialize(UTM, 18, true);
    EXPECT_TRUE(north < north18);
    const VtMapProjection copy = north;
    EXPECT_TRUE(copy == north);
}

TEST(VtMapProjection, InvalidInputIsAConversionFailureNotNaN) {
    const VtMapProjection utm(UTM, QGeoCoordinate(45, -79.9));
    const VtMapProjection mercator(WebMercator);
    for (const VtMapProjection* p : {&utm, &mercator}) {
        MessageCapture capture;
        // A default `QGeoCoordinate` is invalid; converting it yields (0, 0) on the plane and logs
        // an error.
        const VtMapCoordinate m = p->toMapCoord(QGeoCoordinate());
        EXPECT_EQ(m.x, 0);
        EXPECT_EQ(m.y, 0);
        EXPECT_TRUE(capture.contains("ERROR when transforming toMapCoord:"));
        // A NaN easting converts to the geographic point (0, 0) and logs an error, so callers get
        // a number, not NaN.
        const QGeoCoordinate g = p->toGeoCoord(VtMapCoordinate(std::nan(""), 5, p->type()));
        EXPECT_EQ(g, QGeoCoordinate(0, 0));
        EXPECT_TRUE(capture.contains("ERROR when transforming toGeoCoord:"));
    }
    MessageCapture capture;
    VtMapProjection unsupported(UTM);
    // Re-initializing with an unsupported type only logs; the test checks nothing else about the
    // object afterwards.
    unsupported.initialize(ProjectionType(7), 1, true);
    EXPECT_TRUE(capture.contains("Not supported projection passed in."));
}

// Built with an unsupported type, the projection stays uninitialized and is named "Unknown".
TEST(VtMapProjection, UnsupportedTypeLeavesTheProjectionUninitialised) {
    MessageCapture capture;
    const VtMapProjection p(ProjectionType(5));
    EXPECT_FALSE(p.isInitialized());
    EXPECT_EQ(p.getName(), "Unknown");
    EXPECT_TRUE(capture.contains("Not supported projection passed in."));
}
