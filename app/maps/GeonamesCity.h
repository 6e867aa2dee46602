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
    std::vector<Geoname> m_cities;
    bool m_loaded = false;
};

// The point `north` and `east` metres from the origin, at the origin's altitude.
QGeoCoordinate findCoordFrom(const QGeoCoordinate& origin, double north, double east);
