#pragma once

#include "receiverconfig/ConfigTreeItem.h"

// The schedule type of a configuration (root row 2); its children are the scheduled recordings.
class ScheduleTypeItem : public ConfigTreeItem {
public:
    // Column 0 holds the ScheduleTypes value (not to be confused with the item type of the same name).
    enum ScheduleTypeColumn : int { ScheduleType = 0 };

    explicit ScheduleTypeItem(ConfigTreeItem* parent);

    ConfigTreeItem* createDerivedItem(ConfigTreeItem* parent) override;
};
