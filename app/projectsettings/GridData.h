#pragma once

#include <QMetaType>
#include <QString>

// One CSAMT survey grid: a named origin with its magnetic azimuth and the local
// declination. A default-constructed grid (empty id) is what look-ups answer when
// nothing matches. The true (mapping) azimuth is azimuth + declination.
struct GridData {
    QString id;   // UUID text in braces, unique within the project
    QString name; // shown to the user, not unique
    double azimuth = 0.0;     // degrees from magnetic north, clockwise positive
    double declination = 0.0; // degrees, east positive
    double lat = 0.0;         // origin, WGS84 decimal degrees
    double lon = 0.0;
    bool isDefault = false;

    // Same place and orientation and the same default flag; name and id take no part.
    bool operator==(const GridData& other) const;
    bool operator!=(const GridData& other) const { return !(*this == other); }

    // Registers the meta type "GridData" for queued signals; safe to call repeatedly.
    static void registerMetaType();
};

Q_DECLARE_METATYPE(GridData)
