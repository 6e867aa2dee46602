#pragma once

#include "receiverconfig/ConfigTreeItem.h"

#include "vtlib/base/ChannelType.h"

#include <QString>

// Common base of the electric and magnetic channel settings of one scheduled recording; never
// created by itself.
class ChannelSettingsItem : public ConfigTreeItem {
public:
    enum ChannelSettingsColumn : int {
        Tag = 0,
        Type = 1, // ChannelType
        Enabled = 2,
        LowPassFilter = 3, // row of the receiver's low-pass choices (LPFProxyModel)
        Gain = 4,          // row of the channel's gain choices (GainProxyModel)
        Length1 = 5,       // electric, m
        Length2 = 6,       // electric, m
        LineLength = 7,    // electric: dipole length of a CSAMT layout, m
        SensorTypeId = 8,  // magnetic: SensorType
        SensorName = 9,    // magnetic
        SensorSerial = 10, // magnetic
        BankIndex = 11,    // magnetic: index of its magnetic bank
        BankShared = 12,   // magnetic: the whole bank is one three-axis sensor
        ChannelSettingsColumnCount = 13
    };

    int columnCount() const override;

protected:
    ChannelSettingsItem(const QString& tag, ChannelType channelType, ConfigTreeItemType itemType,
                        ConfigTreeItem* parent);
};
