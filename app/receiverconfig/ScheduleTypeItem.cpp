/*
 * Creates the schedule-type item with NoSchedule stored in column 0, and makes fresh default items
 * of the same kind.
 */
#include "receiverconfig/ScheduleTypeItem.h"

#include "receiverconfig/ConfigMetaTypes.h"

ScheduleTypeItem::ScheduleTypeItem(ConfigTreeItem* parent)
    : ConfigTreeItem(ConfigTreeItem::ScheduleType, parent) {
    registerConfigMetaTypes();
    setData(ScheduleTypeItem::ScheduleType, QVariant::fromValue(NoSchedule));
}

ConfigTreeItem* ScheduleTypeItem::createDerivedItem(ConfigTreeItem* parent) {
    return new ScheduleTypeItem(parent);
}
