#include "receiverconfig/ChannelBankItem.h"

ChannelBankItem::ChannelBankItem(int bank, ConfigTreeItem* parent) : ConfigTreeItem(ChannelBank, parent) {
    ConfigTreeItem::setData(BankNumber, bank);
}

void ChannelBankItem::setData(int column, const QVariant& value) {
    for (ConfigTreeItem* channel : childItems)
        channel->setData(column, value);
}

int ChannelBankItem::columnCount() const {
    return 1;
}

ConfigTreeItem* ChannelBankItem::createDerivedItem(ConfigTreeItem* parent) {
    return new ChannelBankItem(data(BankNumber).toInt(), parent);
}
