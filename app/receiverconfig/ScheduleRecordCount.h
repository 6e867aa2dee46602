#pragma once

#include "receiverconfig/txScheduleHeader_t.h"

#include <QVariant>

// Records announced by a recording's schedule header value (the header, or its bytes as stored);
// 0 for anything else, a recording without a schedule.
inline int scheduleRecordCount(const QVariant& header) {
    if (header.userType() == qMetaTypeId<txScheduleHeader_t>())
        return header.value<txScheduleHeader_t>().recordCount;
    if (header.userType() == QMetaType::QByteArray)
        return txScheduleHeader_t::fromBytes(header.toByteArray()).recordCount;
    return 0;
}
