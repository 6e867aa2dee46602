#pragma once

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/dsp/ChanParams.h"
#include "vtlib/engine/MTProcessingParams.h"
#include "vtlib/dsp/ProcessType.h"
#include "vtlib/recording/decimationScheme.h"

#include <QString>

#include <map>

// What a processing task needs of a job's processing parameters, copied by value into the task.
// The processing set-up fills it from its own parameters record.
struct ProcessJobParams {
    bool decimated = false;
    ProcessType processType = PROCESS_ORTHOGONAL;
    unsigned startTime = 0; // seconds since 1970, UTC
    unsigned stopTime = 0;
    QString processId;
    std::map<ProcessingComponents, ChanParams> channels;
    decimationScheme scheme;
    MTProcessingParams mtParams;
    // Written by the task: seconds counted while the job processes.
    int elapsedSeconds = 0;
};
