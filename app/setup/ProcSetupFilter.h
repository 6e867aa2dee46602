#pragma once

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/recording/decimationScheme.h"

#include <QDateTime>
#include <QStringList>

// What a recording must share with the chosen one to be processed with it. Inactive while the
// span is null or the receiver is 255.
struct ProcSetupFilter {
    QDateTime start;
    QDateTime stop;
    bool decimated = false; // carried for the callers
    ::decimationScheme decimationScheme;
    ReceiverTypes receiverType = RECEIVER_UNKNOWN;
    int scheduleCount = 0; // scalar CSAMT only; 0 accepts any
    QStringList recordingIds; // when set, exactly these recordings

    bool isActive() const { return start.isValid() && stop.isValid() && receiverType != RECEIVER_UNKNOWN; }
};
