#pragma once

#include "recordings/RecordingDataItem.h"

// Row of an MT recording.
class MtRecordingDataItem : public RecordingDataItem {
public:
    explicit MtRecordingDataItem(SiteTreeItemTypes type = RecordingItem, RecordingTreeItem* parent = nullptr);
};
