/*
 * Wraps PROJ transformations between geographic degrees and a plane projection whose definition
 * string the init methods build and test before storing it. Each direction's PJ object is made
 * lazily by transform() and cached until the definition or datum changes. toMapCoord and
 * toGeoCoord turn every failure into a logged fallback value. A projection needs initialize or an
 * init method before converting, and it keeps its valid mapping area as two geographic corners
 * that are projected on request.
 */
#include "maps/VtMapProjection.h"

#include <QtDebug>
#include <cmath>
#include <proj.h>

// Latitude first, then longitude, as QGeoCoordinate takes them.
const QGeoCoordinate VtMapProjection::VELTROP_COORD(43.6532, -79.3832);

namespace {
// A null context asks for the default context's message, and a null text from PROJ falls back to a
// fixed phrase.
QString projErrorText(int err) {
    const char* text = proj_context_errno_string(nullptr, err);
    return QString::fromUtf8(text ? text : "unknown error");
}

// Definitions come from this class only, so a refusal is a build fault, but it is still reported.
bool projAccepts(const QByteArray& definition) {
    // The PJ is created and destroyed at once, so this only checks that PROJ parses the
    // definition.
    PJ* test = proj_create(nullptr, definition.constData());
    if (!test)
        return false;
    proj_destroy(test);
    return true;
}
} // namespace

// Owns one PJ from the source to the target definition. It keeps both strings so transform() can
// tell whether a cached object still matches, and copying is deleted because the destructor frees
// pj.
class VtMapProjection::Transform {
public:
    Transform(const QByteArray& from, const QByteArray& to) : source(from), target(to) {
        // Grids are never fetched from the network, whatever the environment says.
        proj_context_set_enable_network(nullptr, 0);
        // Null is the default context; on failure pj stays null and transform() reports it.
        pj = proj_create_crs_to_crs(nullptr, from.constData(), to.constData(), nullptr);
    }
    ~Transform() {
        if (pj)
            proj_destroy(pj);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    QByteArray source;
    QByteArray target;
    PJ* pj = nullptr;
};

// The zone and hemisphere matter only for UTM, and Web Mercator ignores them.
VtMapProjection::VtMapProjection(ProjectionType type) { initialize(type, 1, true); }

VtMapProjection::VtMapProjection(ProjectionType type, const QGeoCoordinate& where) {
    // Latitude exactly 0 counts as south. For example, (43.65, -79.38) gives zone 17 north, while
    // the -1 that findUTMZone returns for out-of-range input is turned into zone 1 by initUTM.
    if (type == UTM)
        initialize(type, findUTMZone(where), where.latitude() > 0);
    else
        initialize(type, 1, true);
}

QByteArray VtMapProjection::datumText(DatumType datum) {
    // Any datum other than WebMercatorDatum gets the WGS84 ellipsoid.
    return datum == WebMercatorDatum ? QByteArrayLiteral("+R=6378137") : QByteArrayLiteral("+ellps=WGS84");
}

void VtMapProjection::initialize(ProjectionType type, int zone, bool north) {
    bool ok = false;
    switch (type) {
    case WebMercator:
        ok = initWebMercator(WebMercatorDatum);
        break;
    case UTM:
        ok = initUTM(zone, north, WGS84);
        break;
    // Unknown types return before any state changes, so a new object stays uninitialised.
    default:
        qWarning() << "Not supported projection passed in.";
        return;
    }
    if (!ok)
        qWarning() << "MapProjection initialize failed.";
}

bool VtMapProjection::initWebMercator(DatumType datum) {
    // Fields change only after PROJ accepts the definition, so a failed call leaves the previous
    // projection intact.
    const QByteArray definition = "+proj=merc " + datumText(datum) + " +units=m";
    if (!projAccepts(definition)) {
        qWarning().noquote() << "Initialize WebMercator projection failed. PRJ error:"
                             << projErrorText(proj_context_errno(nullptr));
        return false;
    }
    m_definition = definition;
    m_initialised = true;
    m_zoned = false;
    m_type = WebMercator;
    m_datum = datum;
    // ±85.051129° is where the Web Mercator plane becomes square; corner 1 is the north-west one
    // and corner 2 the south-east one.
    m_areaCorner1 = QGeoCoordinate(85.051129, -180);
    m_areaCorner2 = QGeoCoordinate(-85.051129, 180);
    // Dropping the cached transformations frees them now; transform() would rebuild them anyway,
    // because their definitions no longer match.
    m_toPlane.reset();
    m_toGeo.reset();
    return true;
}

bool VtMapProjection::initUTM(int zone, bool north, DatumType datum) {
    // Out-of-range zones, including the -1 from findUTMZone, fall back to zone 1.
    if (zone < 1 || zone > 60) {
        qWarning() << "Invalid zone ID, initializing UTM zone 1";
        zone = 1;
    }
    // No +south: southern points get negative northings, so one definition serves both hemispheres.
    const QByteArray definition =
        "+proj=utm +zone=" + QByteArray::number(zone) + " " + datumText(datum) + " +units=m";
    if (!projAccepts(definition)) {
        qWarning().noquote() << "Initialize UTM projection failed. PROJ error:"
                             << projErrorText(proj_context_errno(nullptr));
        return false;
    }
    m_definition = definition;
    m_initialised = true;
    m_zoned = true;
    m_type = UTM;
    m_datum = datum;
    m_zone = zone;
    m_hemisphere = north ? QChar('N') : QChar('S');
    m_toPlane.reset();
    m_toGeo.reset();

    // Standard zones are 6° wide; the Norway and Svalbard exceptions widen or narrow 31 to 37.
    const double w = (zone - 1) * 6 - 180;
    double west = w, east = w + 6, northLimit = 84;
    switch (zone) {
    case 31: east = w + 9; break;
    case 32: west = w - 3; northLimit = 76; break;
    case 33: west = w - 3; east = w + 9; break;
    case 34: northLimit = 76; break;
    case 35: west = w - 3; east = w + 9; break;
    case 36: break;
    case 37: west = w - 3; break;
    default: break;
    }
    // The area runs from the pole-side limit (northLimit in the north, 80° in the south) to the
    // equator at the zone's west and east edges.
    m_areaCorner1 = QGeoCoordinate(north ? northLimit : -80, west);
    m_areaCorner2 = QGeoCoordinate(0, east);
    return true;
}

int VtMapProjection::findUTMZone(const QGeoCoordinate& where) const {
    const double lat = where.latitude();
    const double lon = where.longitude();
    // NaN compares false with everything, so it is refused explicitly.
    if (!std::isfinite(lat) || lat > 84 || lat < -80) {
        qWarning().noquote() << QString("this lat%1can not map to any UTM zone").arg(QString::number(lat, 'g', 6));
        return -1;
    }
    if (!std::isfinite(lon) || lon < -180 || lon > 180) {
        qWarning().noquote() << QString("this lon%1can not map to any UTM zone").arg(QString::number(lon, 'g', 6));
        return -1;
    }
    // For example, lon −79.38 gives 100.62 / 6 + 1 = 17.77, which truncates to zone 17.
    int zone = int((180 + lon) / 6 + 1);
    // Only lon exactly 180 reaches 61 in the formula, so it is pulled back into zone 60.
    if (int(lon) == 180)
        zone = 60;
    // The bounds are open, so points exactly on 56°, 64°, 3° or 6° keep the formula's zone.
    if (lat > 56 && lat < 64 && lon > 3 && lon < 6)
        zone = 32;
    // Between 72° and 84° the odd zones 31 to 37 take over; points exactly on 9°, 21° or 33° keep
    // the formula's zone, e.g. lon 9 stays in 32.
    if (lat > 72 && lat < 84) {
        if (lon > 0 && lon < 9)
            zone = 31;
        else if (lon > 9 && lon < 21)
            zone = 33;
        else if (lon > 21 && lon < 33)
            zone = 35;
        else if (lon > 33 && lon < 42)
            zone = 37;
    }
    return zone;
}

QString VtMapProjection::getName() const {
    switch (m_type) {
    case UTM:
        // For example "UTM Zone 17N".
        return QString("UTM Zone %1%2").arg(m_zone).arg(m_hemisphere);
    case WebMercator:
        return QStringLiteral("Web Mercator");
    default:
        return QStringLiteral("Unknown");
    }
}

// Projects both stored corners and truncates toward zero; a failed projection gives a (0, 0)
// corner. Corner 1 is the northern one, so top holds the larger y and the height, bottom minus
// top, comes out negative.
QRectF VtMapProjection::getValidMappingArea() const {
    const VtMapCoordinate c1 = toMapCoord(m_areaCorner1);
    const VtMapCoordinate c2 = toMapCoord(m_areaCorner2);
    const double left = std::trunc(c1.x), top = std::trunc(c1.y);
    const double right = std::trunc(c2.x), bottom = std::trunc(c2.y);
    return QRectF(left, top, right - left, bottom - top);
}

// Uses the same sphere or ellipsoid as the plane definition, so both sides of a transformation
// share it.
QByteArray VtMapProjection::latLongDefinition() const { return "+proj=latlong " + datumText(m_datum); }

std::shared_ptr<VtMapProjection::Transform> VtMapProjection::transform(bool toPlane) const {
    // slot refers to the mutable cache member, so assigning it updates the cache from this const
    // method.
    std::shared_ptr<Transform>& slot = toPlane ? m_toPlane : m_toGeo;
    const QByteArray geo = latLongDefinition();
    const QByteArray& from = toPlane ? geo : m_definition;
    const QByteArray& to = toPlane ? m_definition : geo;
    // The cached object is reused only while both definitions still match, so a re-initialised or
    // reassigned projection gets a fresh one.
    if (slot && slot->source == from && slot->target == to)
        return slot;
    // The stale object is dropped first, so a failure below leaves the slot empty and the next
    // call tries again.
    slot.reset();
    // Checking the latlong definition on its own lets its error be reported apart from a failure
    // of the pair.
    if (!projAccepts(geo)) {
        qWarning().noquote() << "ERROR when creating latlong object of prj:"
                             << projErrorText(proj_context_errno(nullptr));
        return nullptr;
    }
    auto made = std::make_shared<Transform>(from, to);
    if (!made->pj) {
        qWarning().noquote() << (toPlane ? "ERROR when transforming toMapCoord:" : "ERROR when transforming toGeoCoord:")
                             << projErrorText(proj_context_errno(nullptr));
        return nullptr;
    }
    slot = made;
    return slot;
}

VtMapCoordinate VtMapProjection::toMapCoord(const QGeoCoordinate& where) const {
    // Every failure below returns this (0, 0) point tagged with the projection type.
    const VtMapCoordinate failed(0, 0, m_type);
    // PROJ passes NaN through without an error, so a missing location would become a NaN point.
    if (!where.isValid()) {
        qWarning() << "ERROR when transforming toMapCoord: invalid coordinate";
        return failed;
    }
    const std::shared_ptr<Transform> t = transform(true);
    if (!t)
        return failed;
    // Clearing the error first keeps a code left by an earlier call from being blamed on this one.
    proj_errno_reset(t->pj);
    const PJ_COORD out =
        proj_trans(t->pj, PJ_FWD, proj_coord(where.longitude(), where.latitude(), 0, HUGE_VAL));
    if (const int err = proj_errno(t->pj)) {
        qWarning().noquote() << "ERROR when transforming toMapCoord:" << projErrorText(err);
        return failed;
    }
    // A transformation can end without an error code yet give infinite values; those are refused
    // as well.
    if (!std::isfinite(out.v[0]) || !std::isfinite(out.v[1])) {
        qWarning() << "ERROR when transforming toMapCoord: no finite result";
        return failed;
    }
    return VtMapCoordinate(out.v[0], out.v[1], m_type);
}

QGeoCoordinate VtMapProjection::toGeoCoord(const VtMapCoordinate& point) const {
    const QGeoCoordinate failed(0, 0);
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        qWarning() << "ERROR when transforming toGeoCoord: invalid plane point";
        return failed;
    }
    const std::shared_ptr<Transform> t = transform(false);
    if (!t)
        return failed;
    proj_errno_reset(t->pj);
    // PJ_FWD runs the plane-to-geographic object here, since transform(false) fixed the direction
    // when it built it.
    const PJ_COORD out = proj_trans(t->pj, PJ_FWD, proj_coord(point.x, point.y, 0, HUGE_VAL));
    if (const int err = proj_errno(t->pj)) {
        qWarning().noquote() << "ERROR when transforming toGeoCoord:" << projErrorText(err);
        return failed;
    }
    if (!std::isfinite(out.v[0]) || !std::isfinite(out.v[1])) {
        qWarning() << "ERROR when transforming toGeoCoord: no finite result";
        return failed;
    }
    // The output is longitude then latitude, so the two are swapped for QGeoCoordinate.
    return QGeoCoordinate(out.v[1], out.v[0]);
}

bool VtMapProjection::operator==(const VtMapProjection& other) const {
    // The datum is not compared, so projections that differ only in datum count as equal.
    return m_type == other.m_type && m_zone == other.m_zone && m_hemisphere == other.m_hemisphere;
}

bool VtMapProjection::operator<(const VtMapProjection& other) const {
    if (!m_zoned)
        return true;
    return m_zone < other.m_zone;
}
