#include "maps/GeonamesCity.h"

#include <QFile>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <exception>

GeonamesCity* GeonamesCity::m_pInstance = nullptr;

namespace {
const int FIELD_COUNT = 19;
const int registered = qRegisterMetaType<Geoname>("Geoname");
} // namespace

GeonamesCity* GeonamesCity::instance() {
    if (!m_pInstance)
        m_pInstance = new GeonamesCity();
    return m_pInstance;
}

void GeonamesCity::clear() {
    m_cities.clear();
    m_loaded = false;
}

bool GeonamesCity::loadGeonamesCityFile(QFile& file) {
    (void)registered;
    if (!file.isOpen())
        file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!file.isOpen())
        return false;
    int lineNumber = 0;
    int skipped = 0;
    try {
        while (!file.atEnd()) {
            const QByteArray raw = file.readLine();
            ++lineNumber;
            const int nul = raw.indexOf('\0');
            const QString line = QString::fromUtf8(nul < 0 ? raw : raw.left(nul));
            const QStringList f = line.split('\t', Qt::KeepEmptyParts);
            if (f.size() < FIELD_COUNT) {
                // Not a record; the built-in list has none, but a damaged one must not stop the load.
                if (!line.trimmed().isEmpty())
                    ++skipped;
                continue;
            }
            Geoname city;
            city.id = f.at(0).toInt();
            city.name = f.at(1);
            city.asciiName = f.at(2);
            city.alternateNames = f.at(3);
            city.latitude = f.at(4).toDouble();
            city.longitude = f.at(5).toDouble();
            city.location.x = city.longitude;
            city.location.y = city.latitude;
            city.countryCode = f.at(8);
            city.population = f.at(14).toInt();
            city.elevation = f.at(15).toInt();
            city.timeZone = f.at(17);
            city.modificationDate = f.at(18);
            m_cities.push_back(std::move(city));
        }
    } catch (const std::exception& e) {
        qWarning() << "City list load failed at line" << lineNumber << ":" << e.what();
        file.close();
        return false;
    }
    if (skipped > 0)
        qWarning() << "City list" << file.fileName() << ":" << skipped << "lines with fewer than 19 fields skipped";
    file.close();
    m_loaded = true;
    return true;
}

double GeonamesCity::distanceKm(const WGS84_Location& a, const WGS84_Location& b) {
    const double d2r = M_PI / 180.0;
    const double p1 = a.y * d2r, p2 = b.y * d2r;
    const double c = std::cos((a.x - b.x) * d2r) * std::cos(p1) * std::cos(p2) + std::sin(p1) * std::sin(p2);
    // Rounding can push the sum just past 1, where acos gives NaN and the city could never win.
    return 6378.137 * std::acos(std::clamp(c, -1.0, 1.0));
}

Geoname GeonamesCity::getNearestCity(const WGS84_Location& location) const {
    if (m_cities.empty())
        return Geoname();
    std::size_t best = 0;
    double bestDistance = distanceKm(location, m_cities[0].location);
    for (std::size_t i = 1; i < m_cities.size(); ++i) {
        const double d = distanceKm(location, m_cities[i].location);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return m_cities[best];
}

QGeoCoordinate findCoordFrom(const QGeoCoordinate& origin, double north, double east) {
    const double distance = std::sqrt(north * north + east * east);
    const double azimuth = (std::atan2(-east, -north) + M_PI) * 180.0 / M_PI;
    return origin.atDistanceAndAzimuth(distance, azimuth, 0);
}
