#pragma once

#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include <QJsonObject>

#include <vector>

// Reads the transmitter frequency schedule of a "jexconfig" object: "jexSched" (Base64),
// with "version" above 1 holding the header itself, else with the header in "jexHeader".
// The object may come from a recording, so only whole records that are present are read.
class FreqSchedReader {
public:
    explicit FreqSchedReader(const QJsonObject& jexconfig);

    txScheduleHeader_t header;
    std::vector<txScheduleRecord_t> records;
};
