#pragma once

#include <QByteArray>
#include <QGeoCoordinate>
#include <QString>

#include <cmath>
#include <cstdint>
#include <tuple>

// The station metadata of one exported CSAMT site and workbench. Ordered by station id; sites
// that share a station id stay apart by site id, then workbench id, so each keeps its own
// times and location.
struct CSAMTSiteExportData {
    QString stationId;
    int64_t startTime = 0;
    int64_t endTime = 0;
    QGeoCoordinate location;
    double gridTrueAzimuth = NAN;
    double hAzimuth = NAN;
    QByteArray eRecordingPath;
    QByteArray hRecordingPath;
    double acceptedStacksPercent = NAN;
    QString siteId;
    unsigned int workbenchId = 0;

    bool operator<(const CSAMTSiteExportData& other) const {
        return std::tie(stationId, siteId, workbenchId) < std::tie(other.stationId, other.siteId, other.workbenchId);
    }
};
