/*
 * Declares the settings row of an electric channel, which copies itself by tag.
 */
#pragma once

#include "receiverconfig/ChannelSettingsItem.h"

class ElectricChannelSettingsItem : public ChannelSettingsItem {
public:
    ElectricChannelSettingsItem(const QString& tag, ConfigTreeItem* parent);

    ConfigTreeItem* createDerivedItem(ConfigTreeItem* parent) override;
};
