#include "receiverconfig/ChannelSettingsItem.h"

#include "receiverconfig/ConfigMetaTypes.h"

ChannelSettingsItem::ChannelSettingsItem(const QString& tag, ChannelType channelType,
                                         ConfigTreeItemType itemType, ConfigTreeItem* parent)
    : ConfigTreeItem(itemType, parent) {
    registerConfigMetaTypes();
    setData(Tag, tag);
    setData(Type, QVariant::fromValue(channelType));
}

int ChannelSettingsItem::columnCount() const {
    return ChannelSettingsColumnCount;
}
