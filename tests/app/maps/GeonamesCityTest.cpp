/*
 * Tests loading of tab-separated city lists into the GeonamesCity singleton, its nearest-city
 * lookup and distance, and findCoordFrom. Because the singleton keeps its list between tests, the
 * CityList fixture clears it before and after each test. load writes the given text into a
 * temporary file and hands that file to loadGeonamesCityFile. row builds one 19-field line in
 * which only the fields the tests read back are filled.
 */
#include "maps/GeonamesCity.h"

#include "MapsTestSupport.h"
#include "support/TempDir.h"

#include <QFile>
#include <QRandomGenerator>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {
// Builds a line with 19 tab-separated fields and the rest left empty. The tests read back the id,
// name, coordinates, population, elevation, time zone and date. Coordinates are written with six
// decimals, so 47.37 becomes "47.370000".
QString row(int id, const QString& name, double lat, double lon, const QString& population = "1000",
            const QString& elevation = "12") {
    QVector<QString> f(19);
    f[0] = QString::number(id);
    f[1] = name;
    f[2] = name;
    f[4] = QString::number(lat, 'f', 6);
    f[5] = QString::number(lon, 'f', 6);
    f[8] = "CA";
    f[14] = population;
    f[15] = elevation;
    f[17] = "America/Toronto";
    f[18] = "2024-01-02";
    return f.toList().join(QChar(9));
}

class CityList : public ::testing::Test {
protected:
    void SetUp() override { GeonamesCity::instance()->clear(); }
    void TearDown() override { GeonamesCity::instance()->clear(); }
    bool load(const QString& text) {
        QFile file(QString::fromStdString(dir.writeText("cities.txt", text.toStdString())));
        return GeonamesCity::instance()->loadGeonamesCityFile(file);
    }
    orvtest::TempDir dir{"orv_cities"};
};
} // namespace

TEST_F(CityList, ReadsFieldsAndTreatsEmptyNumbersAsZero) {
    // The second row has empty population and elevation fields, which the loader must read as 0
    // rather than reject.
    ASSERT_TRUE(load(row(7, "Zürich", 47.37, 8.55) + "\n" + row(8, "Ōsaka", 34.69, 135.5, "", "") + "\n"));
    const auto& cities = GeonamesCity::instance()->cities();
    ASSERT_EQ(cities.size(), 2u);
    EXPECT_EQ(cities[0].id, 7);
    EXPECT_EQ(cities[0].name, "Zürich");
    EXPECT_EQ(cities[0].population, 1000);
    EXPECT_EQ(cities[0].elevation, 12);
    // The location keeps longitude as x and latitude as y.
    EXPECT_EQ(cities[0].location.x, 8.55);
    EXPECT_EQ(cities[0].location.y, 47.37);
    EXPECT_EQ(cities[0].timeZone, "America/Toronto");
    // The last field keeps its line's newline, so the date is read as "2024-01-02\n".
    EXPECT_EQ(cities[0].modificationDate, "2024-01-02\n");
    EXPECT_EQ(cities[1].name, "Ōsaka");
    EXPECT_EQ(cities[1].population, 0);
    EXPECT_EQ(cities[1].elevation, 0);
    EXPECT_TRUE(GeonamesCity::instance()->isLoaded());
    // Confirms that Geoname can be carried in a QVariant and read back with value<Geoname>().
    const QVariant v = QVariant::fromValue(cities[1]);
    EXPECT_EQ(v.value<Geoname>().name, "Ōsaka");
}

TEST_F(CityList, ShortLinesAreSkippedAndALastLineWithoutEndIsRead) {
    MessageCapture capture;
    // The middle line has only three fields and is skipped with a warning. The last row has no
    // closing newline and must still be read, giving two cities.
    ASSERT_TRUE(load(row(1, "A", 1, 1) + "\n1\tbroken\t3\n" + row(3, "C", 3, 3)));
    const auto& cities = GeonamesCity::instance()->cities();
    ASSERT_EQ(cities.size(), 2u);
    EXPECT_EQ(cities[1].name, "C");
    EXPECT_TRUE(capture.contains("fewer than 19 fields"));
}

TEST_F(CityList, MissingFileFailsAndQueriesGiveTheEmptyCity) {
    QFile missing(QString::fromStdString(dir.file("none.txt")));
    // A missing file makes the load fail and leaves isLoaded false. A query then returns a default
    // Geoname with an empty name and id 0.
    EXPECT_FALSE(GeonamesCity::instance()->loadGeonamesCityFile(missing));
    EXPECT_FALSE(GeonamesCity::instance()->isLoaded());
    const Geoname none = GeonamesCity::instance()->getNearestCity({10, 10});
    EXPECT_TRUE(none.name.isEmpty());
    EXPECT_EQ(none.id, 0);
}

TEST_F(CityList, EveryCityIsNearestToItself) {
    // strtoul gives 0 when ORV_SEED is unset or not a number, so a random seed is drawn instead.
    // The trace prints the seed so a failing run can be repeated.
    quint32 seed = quint32(std::strtoul(qgetenv("ORV_SEED").constData(), nullptr, 10));
    if (seed == 0)
        seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set ORV_SEED to repeat)");
    QRandomGenerator random(seed);
    QString text;
    QVector<WGS84_Location> places;
    for (int i = 1; i <= 200; ++i) {
        const double lat = random.bounded(180.0) - 90.0;
        const double lon = random.bounded(360.0) - 180.0;
        text += row(i, QString("City %1").arg(i), lat, lon) + "\n";
        // Expected positions go through the same six-decimal text as the file, so each query
        // matches the stored coordinate exactly. The pair is built as (longitude, latitude).
        places.append({QString::number(lon, 'f', 6).toDouble(), QString::number(lat, 'f', 6).toDouble()});
    }
    ASSERT_TRUE(load(text));
    for (int i = 0; i < places.size(); ++i)
        EXPECT_EQ(GeonamesCity::instance()->getNearestCity(places[i]).id, i + 1);
}

TEST_F(CityList, TiesKeepTheEarlierCityAndTheAntimeridianWraps) {
    ASSERT_TRUE(load(row(1, "West", 10, -1) + "\n" + row(2, "East", 10, 1) + "\n" + row(3, "Dateline", 0, 179.9) +
                     "\n" + row(4, "Far", 0, 150) + "\n"));
    // The query at longitude 0, latitude 10 is exactly one degree from both West and East. The tie
    // goes to West, which was loaded first.
    EXPECT_EQ(GeonamesCity::instance()->getNearestCity({0, 10}).name, "West");
    // Across the antimeridian, longitude -179.9 is 0.2 degrees from Dateline. Without wrapping,
    // Far at 150 would be nearer.
    EXPECT_EQ(GeonamesCity::instance()->getNearestCity({-179.9, 0}).name, "Dateline");
    // On the equator 0.2 degrees is 0.0034907 rad. The expected 22.26 km (±0.01) therefore implies
    // a sphere radius between about 6374 and 6380 km.
    EXPECT_NEAR(GeonamesCity::distanceKm({179.9, 0}, {-179.9, 0}), 22.26, 0.01);
}

TEST(FindCoordFrom, MovesByMetresOnQtsSphere) {
    const QGeoCoordinate origin(45, -79.9);
    const QGeoCoordinate north = findCoordFrom(origin, 100, 0);
    // findCoordFrom takes metres north, then metres east. 100 m on a 6371 km sphere is 100/6371000
    // rad, which is 0.000899321 degrees.
    EXPECT_NEAR(north.latitude() - 45, 0.000899321, 1e-9);
    EXPECT_NEAR(north.longitude(), -79.9, 1e-12);
    const QGeoCoordinate west = findCoordFrom(origin, 0, -100);
    // At latitude 45 the same 100 m west spans 1/cos 45 as many degrees of longitude: 0.000899321
    // / 0.707107 = 0.00127183.
    EXPECT_NEAR(west.longitude() + 79.9, -0.00127183, 1e-8);
    EXPECT_NEAR(origin.azimuthTo(west), 270, 1e-6);
    // Zero offsets must give back the origin exactly.
    const QGeoCoordinate same = findCoordFrom(origin, 0, 0);
    EXPECT_DOUBLE_EQ(same.latitude(), 45);
    EXPECT_DOUBLE_EQ(same.longitude(), -79.9);
}
