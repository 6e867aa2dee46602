#pragma once

#include "recordings/RecordingDataItem.h"

// Row of a transmitter (JEX) recording.
class TxRecordingDataItem : public RecordingDataItem {
public:
    explicit TxRecordingDataItem(SiteTreeItemTypes type = RecordingItem, RecordingTreeItem* parent = nullptr);
};
