#pragma once

#include "recordings/RecordingDataItem.h"

// Row of a CSAMT receiver recording.
class CsamtRxRecordingDataItem : public RecordingDataItem {
public:
    explicit CsamtRxRecordingDataItem(SiteTreeItemTypes type = RecordingItem, RecordingTreeItem* parent = nullptr);
};
