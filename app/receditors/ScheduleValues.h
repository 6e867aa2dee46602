#pragma once

#include "receiverconfig/ScheduleRecordCount.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include <QModelIndex>
#include <QVariant>

#include <cmath>
#include <vector>

// Reading a recording's transmitter schedule cells (columns 62 and 63).

// Records announced by the schedule header cell; 0 without a schedule.
inline int scheduleRecordCount(const QModelIndex& headerCell) {
    QVariant v = headerCell.data(Qt::UserRole);
    if (!v.canConvert<txScheduleHeader_t>())
        v = headerCell.data();
    return scheduleRecordCount(v);
}

// Frequency in Hz of the first record of the records cell; 0 when there is no usable one. A
// frequency of 0, below 0 or not finite would make every bound derived from it meaningless.
inline double firstScheduleFrequency(const QModelIndex& recordsCell) {
    QVariant v = recordsCell.data(Qt::UserRole);
    if (!v.canConvert<std::vector<txScheduleRecord_t>>())
        v = recordsCell.data();
    const auto records = v.value<std::vector<txScheduleRecord_t>>();
    if (records.empty())
        return 0.0;
    const double f = records.front().frequency;
    return std::isfinite(f) && f > 0.0 ? f : 0.0;
}
