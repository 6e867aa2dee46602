/*
 * Creates a magnetic channel item with default settings for a KCR-145 sensor on the given bank,
 * and can make a fresh item with the same tag and bank.
 */
#include "receiverconfig/MagneticChannelSettingsItem.h"

#include "vtlib/base/SensorType.h"

MagneticChannelSettingsItem::MagneticChannelSettingsItem(const QString& tag, int bankIndex,
                                                         ConfigTreeItem* parent)
    : ChannelSettingsItem(tag, CHANNEL_TYPE_MAGNETIC, MagneticChannel, parent) {
    setData(Enabled, true);
    setData(LowPassFilter, 3);
    setData(Gain, 1);
    setData(SensorTypeId, static_cast<int>(SENSOR_KCR145));
    setData(SensorName, QString("KCR-145"));
    setData(SensorSerial, 0);
    setData(BankIndex, bankIndex);
    setData(BankShared, false);
}

ConfigTreeItem* MagneticChannelSettingsItem::createDerivedItem(ConfigTreeItem* parent) {
    // Only the tag and bank carry over; every other column returns to the constructor defaults.
    return new MagneticChannelSettingsItem(data(Tag).toString(), data(BankIndex).toInt(), parent);
}
