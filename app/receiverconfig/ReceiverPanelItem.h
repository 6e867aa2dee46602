#pragma once

#include "receiverconfig/ConfigTreeItem.h"

// The receiver of a configuration: root row 1. Only the receiver type (column 0) and
// column 2 are stored; channel counts, base rate and low-pass range follow from the type.
class ReceiverPanelItem : public ConfigTreeItem {
public:
    enum ReceiverPanelColumn : int {
        ReceiverType = 0, // ReceiverTypes
        ElectricChannelCount = 1,
        MagneticChannelCount = 3,
        BaseSampleRate = 4, // Hz, unsigned int
        LpfRange = 5,       // range of the low-pass filter choices
        ReceiverPanelColumnCount = 6
    };

    explicit ReceiverPanelItem(ConfigTreeItem* parent);

    // Columns 1, 3 and 4 of a type outside the receiver table are invalid (read as 0).
    QVariant data(int column) const override;
    int columnCount() const override;
    ConfigTreeItem* createDerivedItem(ConfigTreeItem* parent) override;
};
