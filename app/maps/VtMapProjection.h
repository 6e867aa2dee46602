#pragma once

#include "maps/VtMapCoordinate.h"

#include <QByteArray>
#include <QChar>
#include <QGeoCoordinate>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>

enum DatumType : int32_t { WebMercatorDatum = 2, WGS84 = 3 };

// Turns WGS84 degrees into plane metres and back, for Web Mercator (sphere of 6 378 137 m) or one
// UTM zone (WGS84 ellipsoid). Failures are logged and give (0, 0) or (0°, 0°). GUI thread only: the
// transformations use PROJ's default context.
class VtMapProjection {
public:
    explicit VtMapProjection(ProjectionType type);
    VtMapProjection(ProjectionType type, const QGeoCoordinate& where);
    virtual ~VtMapProjection() = default;
    VtMapProjection(const VtMapProjection&) = default;
    VtMapProjection& operator=(const VtMapProjection&) = default;

    // The default map centre.
    static const QGeoCoordinate VELTROP_COORD;

    void initialize(ProjectionType type, int zone, bool north);
    bool initWebMercator(DatumType datum);
    bool initUTM(int zone, bool north, DatumType datum);

    int findUTMZone(const QGeoCoordinate& where) const;
    QString getName() const;
    QRectF getValidMappingArea() const;

    VtMapCoordinate toMapCoord(const QGeoCoordinate& where) const;
    QGeoCoordinate toGeoCoord(const VtMapCoordinate& point) const;

    bool operator==(const VtMapProjection& other) const;
    bool operator<(const VtMapProjection& other) const;

    bool isInitialized() const { return m_initialised; }
    bool isZoned() const { return m_zoned; }
    ProjectionType type() const { return m_type; }
    DatumType datum() const { return m_datum; }
    int zone() const { return m_zone; }
    QChar hemisphere() const { return m_hemisphere; }
    const QByteArray& definition() const { return m_definition; }

    static QByteArray datumText(DatumType datum);

private:
    class Transform;
    std::shared_ptr<Transform> transform(bool toPlane) const;
    QByteArray latLongDefinition() const;

    bool m_initialised = false;
    bool m_zoned = false;
    QByteArray m_definition;
    ProjectionType m_type = ProjectionType(0);
    DatumType m_datum = DatumType(0);
    int32_t m_zone = -1;
    QChar m_hemisphere;
    QGeoCoordinate m_areaCorner1;
    QGeoCoordinate m_areaCorner2;

    // One PROJ transformation per direction, built on first use and shared by copies (a copy has
    // the same definition); rebuilt when the definition changes.
    mutable std::shared_ptr<Transform> m_toPlane;
    mutable std::shared_ptr<Transform> m_toGeo;
};
