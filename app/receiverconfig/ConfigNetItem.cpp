/*
 * Creates the network row of a configuration tree: networking off, empty texts, no name servers,
 * file transfer and MQTT disabled.
 */
#include "receiverconfig/ConfigNetItem.h"

#include <QVariantList>

ConfigNetItem::ConfigNetItem(ConfigTreeItem* parent) : ConfigTreeItem(Network, parent) {
    setData(Mode, static_cast<int>(Off));
    // The Keep flags and the rsync-limit columns are not given a value here.
    for (int column : {IpAddress, NetMask, Gateway, DataSharePassword, ServerUrl, UserName, SshKey, MqttUrl,
                       MqttUserName, MqttPassword})
        setData(column, QString(""));
    setData(NameServers, QVariantList());
    setData(FileTransferEnabled, false);
    setData(FileTransferMethod, 0);
    setData(MqttEnabled, false);
}

int ConfigNetItem::columnCount() const {
    return NetworkColumnCount;
}

ConfigTreeItem* ConfigNetItem::createDerivedItem(ConfigTreeItem* parent) {
    return new ConfigNetItem(parent);
}
