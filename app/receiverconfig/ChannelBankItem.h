#pragma once

#include "receiverconfig/ConfigTreeItem.h"

// A bank of channel settings of one scheduled recording: the electric channels, or the up to
// three magnetic channels of one sensor position. A value written to a bank goes to every
// channel of the bank; the bank itself keeps only its number (column 0).
class ChannelBankItem : public ConfigTreeItem {
public:
    enum ChannelBankColumn : int { BankNumber = 0 };

    ChannelBankItem(int bank, ConfigTreeItem* parent);

    // Stores nothing on the bank: sets the column on each child in order.
    void setData(int column, const QVariant& value) override;
    int columnCount() const override;
    // A bank with this bank's number and no children.
    ConfigTreeItem* createDerivedItem(ConfigTreeItem* parent) override;
};
