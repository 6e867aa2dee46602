#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

// One satellite system's GNSS settings of a recording ("timing" / "gnss_constellations").
struct GnssMetaData {
    QString name;
    int32_t configMode = 0;
    int32_t maxSatellites = 0;
};
Q_DECLARE_METATYPE(GnssMetaData)
