#pragma once

#include "plots/PhaseUnit.h"
#include "vtlib/engine/MtRotation.h"

#include <QtGlobal>

// What the final results of a workbench are computed with.
struct CPFinalResultsParams {
    quint64 startTime = 0; // start of the site's processing, seconds since 1970 (UTC)
    // The site's time-zone offset in seconds; signed, west of UTC is negative.
    qint32 timeOffset = 0;
    PhaseUnit phaseUnit = Degrees; // unit of the per-segment phases
    double rotationAngle = 0.0;    // degrees, as the engine takes it
    MtRotation rotation = MT_ROTATION_NONE;
};
