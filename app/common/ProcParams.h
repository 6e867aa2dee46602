#pragma once

#include "common/HzType.h"
#include "common/ReferenceType.h"
#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/dsp/ChanParams.h"
#include "vtlib/dsp/ProcessType.h"
#include "vtlib/engine/MTProcessingParams.h"
#include "vtlib/engine/RobustMetadata.h"
#include "vtlib/recording/decimationScheme.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>

// The processing parameters of one run, copied by value from the set-up into the queue, the
// task and the new site.
struct ProcParams {
    QString programVersion;
    QString siteName;
    bool decimated = false; // decimated series rather than raw ".bin"
    bool hasRemote = false;
    bool magneticFromOtherRecording = false;
    ProcessType processType = PROCESS_ORTHOGONAL;
    HzType hzType = HZ_NONE;
    ReferenceType referenceType = REFERENCE_ELECTRIC;
    quint32 startTime = 0; // seconds since 1970, UTC
    quint32 stopTime = 0;  // last second of the time frame
    int localTime = 0;     // 1 when times are shown in a local zone
    QTimeZone timeZone = QTimeZone(0);
    int utcOffset = 0;      // seconds, at the start time
    qint8 combFilter = -1;  // 50 or 60 Hz; -1 for none
    QList<RobustMetadata> robustTemplates;
    QString uuid;           // braced; also the site's folder name
    quint32 timeElapsed = 0; // seconds the processing has run
    double declination = 0.0; // radians
    QMap<ProcessingComponents, ChanParams> channels;
    QMap<QString, QJsonObject> recordings; // recording unique ID -> its metadata document
    ::decimationScheme decimationScheme;
    bool calibrationUsed = false;
    int exScalSerial = 0;
    int eyScalSerial = 0;

    MTProcessingParams toMTParams() const {
        MTProcessingParams p;
        p.referenceType = int16_t(referenceType);
        p.combFilter = float(combFilter);
        p.declination = declination;
        p.processType = processType;
        p.robustTemplates.assign(robustTemplates.cbegin(), robustTemplates.cend());
        return p;
    }
};
