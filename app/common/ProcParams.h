#pragma once

#include "common/HzType.h"
#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/dsp/ChanParams.h"

#include "vtlib/recording/decimationScheme.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QTimeZone>

// The processing parameters of one run, copied by value from the set-up into the queue, the
// task and the new site.
struct ProcParams {
    QString processedSiteName;
    QString uuid;
    int processType = -1; // ProcessType; -1 while unset
    bool hasRemote = false;
    quint8 hzType = HZ_NONE;
    quint16 referenceType = 0; // 0 electric, 1 magnetic
    int timeZoneKind = 0;      // non-zero: local time
    int timeZoneOffset = 0;    // seconds
    QMap<ProcessingComponents, ChanParams> channels;
    // Filled by the set-ups for the metadata of the new site.
    QString processOrvantaVersion;
    bool decimated = false;
    quint32 startTime = 0; // seconds since 1970, UTC
    quint32 stopTime = 0;
    QTimeZone timeZone = QTimeZone(0);
    char combFilter = char(255); // "2" 50 Hz, "<" 60 Hz, anything else none
    decimationScheme scheme;
    bool calibrationUsed = false;
    QMap<QString, QJsonObject> recordings; // recording unique id -> its metadata
};
