#pragma once

#include "common/RecordingDataCol.h"
#include "procmeta/TechniqueComponents.h"
#include "receiverconfig/txScheduleRecord_t.h"
#include "sites/ProcessSite.h"

#include <QString>

#include <vector>

namespace TdemSiteTexts {

// The first scheduled transmitter frequency of the site's receiver recording, as the stack editor
// and the result plots write it ("0.125", "1.23457e+06"); empty when the schedule has no record.
inline QString frequencyText(const ProcessSite& site) {
    const auto schedule = site.getRecData(TdemChan, RecordingDataCol::TxScheduleRecords, Qt::DisplayRole)
                              .value<std::vector<txScheduleRecord_t>>();
    if (schedule.empty())
        return {};
    return QString::number(double(schedule.front().frequency), 'g', 6);
}

// Whether a transmitter-current recording is linked to the site.
inline bool hasJex(const ProcessSite& site) {
    return site.procmetaHandler().getData().hasRecData(JexChan);
}

} // namespace TdemSiteTexts
