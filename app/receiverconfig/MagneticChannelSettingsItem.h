/*
 * Declares the magnetic channel item, which fills its columns with defaults when it is
 * constructed.
 */
#pragma once

#include "receiverconfig/ChannelSettingsItem.h"

class MagneticChannelSettingsItem : public ChannelSettingsItem {
public:
    MagneticChannelSettingsItem(const QString& tag, int bankIndex, ConfigTreeItem* parent);

    ConfigTreeItem* createDerivedItem(ConfigTreeItem* parent) override;
};
