/*
 * Serves a receiver item whose stored type drives its derived columns. data works out the channel
 * counts and base sample rate from the type's row in the receiver table, and the low-pass range
 * from the type alone. Every other column goes to the stored data.
 */
#include "receiverconfig/ReceiverPanelItem.h"

#include "receiverconfig/ConfigMetaTypes.h"

#include "vtlib/base/ReceiverTypes.h"

ReceiverPanelItem::ReceiverPanelItem(ConfigTreeItem* parent) : ConfigTreeItem(ReceiverPanel, parent) {
    registerConfigMetaTypes();
    setData(ReceiverType, QVariant::fromValue(RECEIVER_KVR4M));
}

QVariant ReceiverPanelItem::data(int column) const {
    if (column != ElectricChannelCount && column != MagneticChannelCount && column != BaseSampleRate &&
        column != LpfRange)
        return ConfigTreeItem::data(column);

    // The derived columns are recomputed on each read, so storing a new type is enough to change
    // them.
    const int type = configValueToInt(ConfigTreeItem::data(ReceiverType));
    // The range is decided before the table bounds check, so an unknown type still gets range 1.
    // KVR4N gives 3, and ZNL4M or ZT40 give 2.
    if (column == LpfRange) {
        if (type == RECEIVER_KVR4N)
            return 3;
        if (type == RECEIVER_ZNL4M || type == RECEIVER_ZT40)
            return 2;
        return 1;
    }
    if (type < 0 || type >= RECEIVER_TYPE_COUNT)
        return QVariant();
    const ReceiverInfo_S& row = receiverArray[type];
    switch (column) {
    case ElectricChannelCount:
        return static_cast<int>(row.numEChannels);
    case MagneticChannelCount:
        return static_cast<int>(row.numHChannels);
    default:
        return static_cast<uint>(row.baseSamplingRate);
    }
}

int ReceiverPanelItem::columnCount() const {
    return ReceiverPanelColumnCount;
}

ConfigTreeItem* ReceiverPanelItem::createDerivedItem(ConfigTreeItem* parent) {
    return new ReceiverPanelItem(parent);
}
