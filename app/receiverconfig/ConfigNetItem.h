#pragma once

#include "receiverconfig/ConfigTreeItem.h"

// The network settings of a configuration (root row 3): addressing, name servers, the
// file-transfer server the receiver uploads to, and the remote-control (MQTT) server.
class ConfigNetItem : public ConfigTreeItem {
public:
    enum NetworkMode : int { Off = 0, AutoDhcp = 1, Static = 2, LiveTool = 3, DataShare = 4 };

    enum NetworkColumn : int {
        Mode = 0, // NetworkMode
        IpAddress = 1,
        NetMask = 2,
        Gateway = 3,
        DataSharePassword = 4,
        KeepDataSharePassword = 5, // unset until written; only the network-settings store reads it
        NameServers = 6,           // list of texts
        FileTransferEnabled = 7,
        FileTransferMethod = 8, // 0 rsync, 1 SFTP
        ServerUrl = 9,
        UserName = 10,
        SshKey = 11,
        KeepSshKey = 12, // unset until written
        MqttEnabled = 13,
        MqttUrl = 14,
        MqttUserName = 15,
        MqttPassword = 16,
        KeepMqttPassword = 17, // unset until written
        RsyncLimitEnabled = 18,
        RsyncLimit = 19, // kB/s, 0: no limit
        NetworkColumnCount = 20
    };

    explicit ConfigNetItem(ConfigTreeItem* parent);

    int columnCount() const override;
    ConfigTreeItem* createDerivedItem(ConfigTreeItem* parent) override;
};
