#pragma once

#include "maps/WGS84_Location.h"

#include <QMetaType>
#include <QString>
#include <cstdint>

// One city of the built-in city list.
struct Geoname {
    int32_t id = 0;
    QString name;
    QString asciiName;
    QString alternateNames;
    double latitude = 0.0;
    double longitude = 0.0;
    WGS84_Location location;
    QString countryCode;
    int32_t elevation = 0;
    int32_t population = 0;
    QString timeZone;
    // "yyyy-MM-dd" followed by the line's end-of-line character.
    QString modificationDate;
};

Q_DECLARE_METATYPE(Geoname)
