#pragma once

#include "recordings/RecordingDataItem.h"

// Row of a TDEM receiver recording.
class TdemRxRecordingDataItem : public RecordingDataItem {
public:
    explicit TdemRxRecordingDataItem(SiteTreeItemTypes type = RecordingItem, RecordingTreeItem* parent = nullptr);
};
