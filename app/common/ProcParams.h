#pragma once

#include "common/HzType.h"
#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/dsp/ChanParams.h"

#include <QMap>
#include <QString>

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
};
