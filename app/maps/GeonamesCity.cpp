/*
 * Loads a tab-separated city list into a lazily created singleton and answers nearest-city queries
 * against it. Each parsed record goes through appendCity, which also stores the sine and cosine of
 * its latitude and its longitude in radians in three vectors kept in step with the city vector by
 * index. getNearestCity scans those vectors and compares cosine sums rather than distances, while
 * distanceKm computes the same sum for two arbitrary points. Repeated loads append to what is
 * already there; clear empties all four vectors and the loaded flag.
 */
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
    m_sinLat.clear();
    m_cosLat.clear();
    m_lonRad.clear();
    m_loaded = false;
}

// The location holds longitude as x and latitude as y, so index i of every vector describes the
// same city.
void GeonamesCity::appendCity(Geoname&& city) {
    const double d2r = M_PI / 180.0;
    m_sinLat.push_back(std::sin(city.location.y * d2r));
    m_cosLat.push_back(std::cos(city.location.y * d2r));
    m_lonRad.push_back(city.location.x * d2r);
    m_cities.push_back(std::move(city));
}

bool GeonamesCity::loadGeonamesCityFile(QFile& file) {
    (void)registered;
    // A caller may pass an already opened file; only a closed one is opened here, read-only in
    // text mode, so line ends arrive as '\n'.
    if (!file.isOpen())
        file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!file.isOpen())
        return false;
    int lineNumber = 0;
    int skipped = 0;
    try {
        // One read and a split by hand: QString splitting of 47 000 lines takes most of a second.
        const QByteArray all = file.readAll();
        const char* data = all.constData();
        const int size = all.size();
        int start = 0;
        int fieldStart[FIELD_COUNT];
        int fieldEnd[FIELD_COUNT];
        while (start < size) {
            int end = all.indexOf('\n', start);
            const bool hasEol = end >= 0;
            if (!hasEol)
                end = size;
            ++lineNumber;
            int stop = end;
            // A NUL byte ends the line early: anything after it, up to the newline, is not split
            // into fields.
            const int nul = int(std::find(data + start, data + end, '\0') - data);
            if (nul < end)
                stop = nul;
            int count = 0;
            int from = start;
            // Takes at most 19 fields: on a line with more tabs the 19th field ends at its tab and
            // the rest is ignored; a line with exactly 18 tabs gives 19 fields, the last running
            // to the line's end.
            while (count < FIELD_COUNT) {
                const char* tab = std::find(data + from, data + stop, '\t');
                fieldStart[count] = from;
                fieldEnd[count] = int(tab - data);
                ++count;
                if (tab == data + stop)
                    break;
                from = int(tab - data) + 1;
            }
            // Blank or whitespace-only lines are passed over silently; only short lines with some
            // text count as skipped.
            if (count < FIELD_COUNT) {
                // Not a record; the built-in list has none, but a damaged one must not stop the load.
                if (stop > start && !QByteArray::fromRawData(data + start, stop - start).trimmed().isEmpty())
                    ++skipped;
                start = end + 1;
                continue;
            }
            // The raw views point into the file buffer without copying and are valid while it
            // lives; a numeric field that does not parse reads as 0.
            const auto raw = [&](int i) { return QByteArray::fromRawData(data + fieldStart[i], fieldEnd[i] - fieldStart[i]); };
            const auto text = [&](int i) { return QString::fromUtf8(data + fieldStart[i], fieldEnd[i] - fieldStart[i]); };
            Geoname city;
            city.id = raw(0).toInt();
            city.name = text(1);
            city.asciiName = text(2);
            city.alternateNames = text(3);
            city.latitude = raw(4).toDouble();
            city.longitude = raw(5).toDouble();
            city.location.x = city.longitude;
            city.location.y = city.latitude;
            city.countryCode = text(8);
            city.population = raw(14).toInt();
            city.elevation = raw(15).toInt();
            city.timeZone = text(17);
            city.modificationDate = text(18);
            // As the line's last field it carries the end-of-line character.
            if (hasEol && stop == end && fieldEnd[FIELD_COUNT - 1] == stop)
                city.modificationDate += QLatin1Char('\n');
            appendCity(std::move(city));
            start = end + 1;
        }
    } catch (const std::exception& e) {
        qWarning() << "City list load failed at line" << lineNumber << ":" << e.what();
        file.close();
        return false;
    }
    if (skipped > 0)
        qWarning() << "City list" << file.fileName() << ":" << skipped << "lines with fewer than 19 fields skipped";
    file.close();
    // Set even when no line held a record.
    m_loaded = true;
    return true;
}

double GeonamesCity::distanceKm(const WGS84_Location& a, const WGS84_Location& b) {
    const double d2r = M_PI / 180.0;
    const double p1 = a.y * d2r, p2 = b.y * d2r;
    // Spherical law of cosines. Example: two points on the equator one degree of longitude apart
    // give c = cos 1°, so 6378.137 × 0.017453 ≈ 111.3 km.
    const double c = std::cos((a.x - b.x) * d2r) * std::cos(p1) * std::cos(p2) + std::sin(p1) * std::sin(p2);
    // Rounding can push the sum just past 1, where acos gives NaN and the city could never win.
    return 6378.137 * std::acos(std::clamp(c, -1.0, 1.0));
}

Geoname GeonamesCity::getNearestCity(const WGS84_Location& location) const {
    // With no cities the answer is a default-constructed Geoname with id 0.
    if (m_cities.empty())
        return Geoname();
    // The distance falls as the cosine sum rises, so the scan compares sums; each is clamped as the
    // distance would be, so cities at distance 0 tie and the earlier one stays.
    const double d2r = M_PI / 180.0;
    const double sinQ = std::sin(location.y * d2r);
    const double cosQ = std::cos(location.y * d2r);
    const double lonQ = location.x * d2r;
    // The same sum as in distanceKm, with the city's terms taken from the precomputed vectors.
    const auto sum = [&](std::size_t i) {
        return std::clamp(std::cos(lonQ - m_lonRad[i]) * cosQ * m_cosLat[i] + sinQ * m_sinLat[i], -1.0, 1.0);
    };
    std::size_t best = 0;
    double bestSum = sum(0);
    for (std::size_t i = 1; i < m_cities.size(); ++i) {
        const double c = sum(i);
        if (c > bestSum) {
            bestSum = c;
            best = i;
        }
    }
    return m_cities[best];
}

QGeoCoordinate findCoordFrom(const QGeoCoordinate& origin, double north, double east) {
    const double distance = std::sqrt(north * north + east * east);
    // The azimuth is in degrees clockwise from north: north 100, east 0 gives atan2(−0, −100) + π
    // = 0°; north 0, east 100 gives −π/2 + π, that is 90°.
    const double azimuth = (std::atan2(-east, -north) + M_PI) * 180.0 / M_PI;
    return origin.atDistanceAndAzimuth(distance, azimuth, 0);
}
