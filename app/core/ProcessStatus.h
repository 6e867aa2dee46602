#pragma once

#include <QMetaType>

// State of one processing job. A job runs while its status is 1, 2 or 9; 8 is not used.
enum ProcessStatus : int {
    PROCESS_INITIALIZING = 0,
    PROCESS_QUEUED = 1,
    PROCESS_PROCESSING = 2,
    PROCESS_DONE = 3,
    PROCESS_DONE_PARTIALLY = 4,
    PROCESS_ERROR = 5,
    PROCESS_CANCELLED = 6,
    PROCESS_CANCELING = 7,
    PROCESS_RUNNING_ROBUST = 9,
};

Q_DECLARE_METATYPE(ProcessStatus)
