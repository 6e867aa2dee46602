#pragma once

#include <QMetaType>

// When a receiver configuration records: by button only, by condition, once, every day or
// every week. Stored in column 0 of the schedule-type node.
enum ScheduleTypes : int {
    NotSet = -1,
    NoSchedule = 0, // button only
    Auto = 1,
    Single = 2,
    Daily = 3,
    Weekly = 4,
};
Q_DECLARE_METATYPE(ScheduleTypes)
