#pragma once

#include "common/ItemStatus.h"

#include <QDateTime>
#include <QGeoCoordinate>
#include <QString>

// What the processed-site map reads of one processed site.
struct MapSiteInfo {
    // Site kinds.
    enum Kind : int { MT = 0, PNT = 1, CSAMT = 2, TDEM = 3, JEX = 4 };

    QString id;
    QString name;
    QString notes;
    QString source;
    QString toolTip;
    QDateTime startTime; // UTC
    QDateTime stopTime;  // UTC
    QGeoCoordinate location;
    ItemStatus status = ITEM_UNAPPROVED;
    int kind = MT;
    // Survey technique of the recording behind a JEX site (1 MT, 2 CSAMT, 4 TDEM); 0 when unknown.
    int recordingTechnique = 0;
};
