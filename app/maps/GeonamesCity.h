#pragma once

#include "maps/Geoname.h"
#include "maps/WGS84_Location.h"

#include <QGeoCoordinate>
#include <vector>

class QFile;

// The built-in city list, loaded once at start-up; answers nearest-city queries by a linear scan.
class GeonamesCity {
public:
    static GeonamesCity* instance();
    static GeonamesCity* m_pInstance;

    // Appends the cities of a tab-separated list of 19 fields per line. False when the file cannot
    // be opened or the load fails part-way (the cities read so far stay).
    bool loadGeonamesCityFile(QFile& file);
    Geoname getNearestCity(const WGS84_Location& location) const;

    const std::vector<Geoname>& cities() const { return m_cities; }
    bool isLoaded() const { return m_loaded; }
    void clear();

    // Great-circle distance in km on the sphere of 6378.137 km.
    static double distanceKm(const WGS84_Location& a, const WGS84_Location& b);

private:
    GeonamesCity() = default;
    void appendCity(Geoname&& city);

    std::vector<Geoname> m_cities;
    bool m_loaded = false;
    // Per city, in list order: sine and cosine of the latitude and the longitude in radians, so a
    // query costs one cosine per city.
    std::vector<double> m_sinLat;
    std::vector<double> m_cosLat;
    std::vector<double> m_lonRad;
};

// The point `north` and `east` metres from the origin, at the origin's altitude.
QGeoCoordinate findCoordFrom(const QGeoCoordinate& origin, double north, double east);
