/*
 * Creates an electric channel's settings row with defaults: enabled, low-pass filter and gain 3,
 * both lengths 50 and line length 20. createDerivedItem makes a fresh default row that carries
 * over only the tag.
 */
#include "receiverconfig/ElectricChannelSettingsItem.h"

ElectricChannelSettingsItem::ElectricChannelSettingsItem(const QString& tag, ConfigTreeItem* parent)
    : ChannelSettingsItem(tag, CHANNEL_TYPE_ELECTRIC, ElectricChannel, parent) {
    setData(Enabled, true);
    setData(LowPassFilter, 3);
    setData(Gain, 3);
    setData(Length1, 50.0);
    setData(Length2, 50.0);
    setData(LineLength, 20.0);
}

ConfigTreeItem* ElectricChannelSettingsItem::createDerivedItem(ConfigTreeItem* parent) {
    return new ElectricChannelSettingsItem(data(Tag).toString(), parent);
}
