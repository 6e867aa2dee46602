// Keeping a configuration's network settings for the next session, with its secrets
// enciphered, and the free-space check of calibration configurations.
#include "receiverconfig/ConfigJsonFileIO.h"

#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/LayoutGeometries.h"
#include "receiverconfig/ReceiverPanelItem.h"

#include "common/VeltropUtil.h"

#include "support/TempDir.h"

#include "vtlib/base/ReceiverTypes.h"

#include <QFile>
#include <QSettings>
#include <QStorageInfo>
#include <gtest/gtest.h>

namespace {

// Fixture shared by every test in this file: one configuration tree and the JSON file writer bound
// to it, with the stored settings groups they touch cleared around each test.
class ConfigNetworkSettingsTest : public ::testing::Test {
public:
    void SetUp() override {
        // Clears the stored "ConfigModel" and "network" groups so keys left by an earlier run or
        // test cannot satisfy the expectations, and switches off saveOnDestroy so the model's
        // destruction writes nothing back.
        QSettings().remove("ConfigModel");
        QSettings().remove("network");
        model.saveOnDestroy = false;
    }
    // Only the network group is removed afterwards, because the tests here write that group
    // through saveNetworkConfig.
    void TearDown() override { QSettings().remove("network"); }

    // Writes one column of the network node through the model, the same path an edit in the view
    // takes.
    void setNet(int column, const QVariant& value) { model.setData(model.getNetworkIndex(column), value); }
    // A calibration kind is the pair of receiver type and layout geometry; both are written
    // through the model before getBytesNeededForCal or enoughDiskSpaceForCalRec reads them.
    void setCalibration(int receiverType, LayoutGeometries geometry) {
        model.setData(model.getReceiverIndex(ReceiverPanelItem::ReceiverType), receiverType);
        model.setData(model.getMetaIndex(ConfigMetaItem::LayoutGeometry), static_cast<int>(geometry));
    }
    void setMagneticOn(int count) {
        // Enables the first count of H1 to H3 in bank 0 and disables the rest, so a count of 1
        // leaves only H1 on and 0 turns all three off.
        for (int i = 1; i <= 3; ++i)
            model.setChannelData(0, QStringLiteral("H%1").arg(i), ChannelSettingsItem::Enabled, i <= count);
    }
    // Reads a key under the network group; a key that was never written comes back as an invalid
    // QVariant.
    static QVariant stored(const QString& key) { return QSettings().value("network/" + key); }

    ConfigTreeModel model;
    ConfigJsonFileIO writer{&model};
};

// Fills every network column with a distinct value; keep sets all three keep flags at once, so
// each test checks the data share password, SSH key and MQTT password together.
void fillSecrets(ConfigNetworkSettingsTest& t, bool keep) {
    t.setNet(ConfigNetItem::Mode, ConfigNetItem::Static);
    // The surrounding spaces are deliberate: the first test expects them stored unchanged.
    t.setNet(ConfigNetItem::IpAddress, " 10.0.0.9 ");
    t.setNet(ConfigNetItem::NetMask, "255.255.255.0");
    t.setNet(ConfigNetItem::Gateway, "10.0.0.1");
    t.setNet(ConfigNetItem::NameServers, QStringList{"10.0.0.2", "10.0.0.3"});
    t.setNet(ConfigNetItem::DataSharePassword, "shareSecret-81");
    t.setNet(ConfigNetItem::KeepDataSharePassword, keep);
    t.setNet(ConfigNetItem::FileTransferEnabled, true);
    // Method 0 is expected to be stored as the text "rsync".
    t.setNet(ConfigNetItem::FileTransferMethod, 0);
    t.setNet(ConfigNetItem::ServerUrl, "files.example.org");
    t.setNet(ConfigNetItem::UserName, "field");
    t.setNet(ConfigNetItem::SshKey, "ssh-ed25519 AAAAkeyMaterial42");
    t.setNet(ConfigNetItem::KeepSshKey, keep);
    t.setNet(ConfigNetItem::RsyncLimitEnabled, true);
    t.setNet(ConfigNetItem::RsyncLimit, 250);
    t.setNet(ConfigNetItem::MqttEnabled, true);
    t.setNet(ConfigNetItem::MqttUrl, "broker.example.org");
    t.setNet(ConfigNetItem::MqttUserName, "rx");
    t.setNet(ConfigNetItem::MqttPassword, "mqttSecret-17");
    t.setNet(ConfigNetItem::KeepMqttPassword, keep);
}

TEST_F(ConfigNetworkSettingsTest, KeptSecretsAreStoredEncipheredInAnOwnerOnlyFile) {
    fillSecrets(*this, true);
    writer.saveNetworkConfig();

    // Mode was set to Static, and the stored netMode is expected to be 2.
    EXPECT_EQ(stored("netMode").toInt(), 2);
    EXPECT_EQ(stored("ipaddr").toString(), " 10.0.0.9 "); // as entered
    EXPECT_EQ(stored("netmask").toString(), "255.255.255.0");
    EXPECT_EQ(stored("gateway").toString(), "10.0.0.1");
    EXPECT_EQ(stored("nameserver").toStringList(), (QStringList{"10.0.0.2", "10.0.0.3"}));
    EXPECT_TRUE(stored("savePassword").toBool());
    EXPECT_EQ(stored("fileTransfer/method").toString(), "rsync");
    EXPECT_EQ(stored("fileTransfer/url").toString(), "files.example.org");
    EXPECT_EQ(stored("fileTransfer/username").toString(), "field");
    EXPECT_TRUE(stored("fileTransfer/saveSshKey").toBool());
    EXPECT_TRUE(stored("fileTransfer/rsyncLimitEnabled").toBool());
    EXPECT_EQ(stored("fileTransfer/rsyncLimitValue").toInt(), 250);
    EXPECT_EQ(stored("mqtt/url").toString(), "broker.example.org");
    EXPECT_EQ(stored("mqtt/mosquittoUsername").toString(), "rx");
    EXPECT_TRUE(stored("mqtt/saveMosquittoPass").toBool());

    // Each kept secret is read back through orv_vt_decrypt, so the round trip must return exactly
    // the text that was entered.
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(stored("password").toString()), "shareSecret-81");
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(stored("fileTransfer/sshKey").toString()), "ssh-ed25519 AAAAkeyMaterial42");
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(stored("mqtt/mosquittoPassword").toString()), "mqttSecret-17");

    // Reads the raw settings file so a plain secret anywhere in it is caught, not only under its
    // own key.
    QFile file(QSettings().fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* secret : {"shareSecret-81", "AAAAkeyMaterial42", "mqttSecret-17"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    // After masking, no permission bits may remain: neither group nor others may read or write the
    // file.
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(ConfigNetworkSettingsTest, SecretsNotKeptAreStoredEmpty) {
    fillSecrets(*this, false);
    // A method value of 2 is still expected to store "sftp".
    setNet(ConfigNetItem::FileTransferMethod, 2); // neither rsync nor SFTP
    // With the rsync limit switched off, rsyncLimitValue is expected not to be written at all,
    // which is why it reads as invalid below.
    setNet(ConfigNetItem::RsyncLimitEnabled, false);
    writer.saveNetworkConfig();
    EXPECT_FALSE(stored("savePassword").toBool());
    // A secret whose keep flag is false is written as an empty string rather than left out.
    EXPECT_EQ(stored("password").toString(), "");
    EXPECT_FALSE(stored("fileTransfer/saveSshKey").toBool());
    EXPECT_EQ(stored("fileTransfer/sshKey").toString(), "");
    EXPECT_FALSE(stored("mqtt/saveMosquittoPass").toBool());
    EXPECT_EQ(stored("mqtt/mosquittoPassword").toString(), "");
    EXPECT_EQ(stored("fileTransfer/method").toString(), "sftp");
    EXPECT_FALSE(stored("fileTransfer/rsyncLimitValue").isValid());
}

TEST_F(ConfigNetworkSettingsTest, SwitchedOffServicesWriteOnlyTheirFlagAndKeepEarlierKeys) {
    fillSecrets(*this, true);
    writer.saveNetworkConfig();
    // The second save has both services switched off; only their enabled flags change, while url
    // and method keep the values from the first save even though the model now holds new URLs.
    setNet(ConfigNetItem::FileTransferEnabled, false);
    setNet(ConfigNetItem::ServerUrl, "other.example.org");
    setNet(ConfigNetItem::MqttEnabled, false);
    setNet(ConfigNetItem::MqttUrl, "other-broker");
    writer.saveNetworkConfig();
    EXPECT_FALSE(stored("fileTransfer/enabled").toBool());
    EXPECT_EQ(stored("fileTransfer/url").toString(), "files.example.org");
    EXPECT_EQ(stored("fileTransfer/method").toString(), "rsync");
    EXPECT_FALSE(stored("mqtt/enabled").toBool());
    EXPECT_EQ(stored("mqtt/url").toString(), "broker.example.org");
}

TEST_F(ConfigNetworkSettingsTest, BytesNeededByCalibrationKind) {
    struct Case {
        int receiver;
        LayoutGeometries geometry;
        int magneticOn;
        qint64 bytes;
    };
    // The expected sizes are whole multiples: KVR4N receiver calibration needs 4 times the KVR4M
    // figure, and 381681664 equals 4 × 95420416, against 2 × 95420416 for the same calibration
    // with one magnetic channel on. The JEX1 receiver, the orthogonal and white-noise layouts, and
    // receiver type 255 all need 0 bytes.
    const Case cases[] = {
        {RECEIVER_KVR4M, LAYOUT_RECEIVER_CALIBRATION, 3, 121241600},
        {RECEIVER_KVR4N, LAYOUT_RECEIVER_CALIBRATION, 3, 4 * 121241600LL},
        {RECEIVER_KVR4M, LAYOUT_SENSOR_CALIBRATION, 3, 381681664},
        {RECEIVER_KVR4M, LAYOUT_SENSOR_CALIBRATION, 1, 2 * 95420416},
        {RECEIVER_ZNL4M, LAYOUT_SENSOR_CALIBRATION, 0, 4 * 95420416},
        {RECEIVER_JEX1, LAYOUT_RECEIVER_CALIBRATION, 0, 0},
        {RECEIVER_KVR4M, LAYOUT_ORTHOGONAL, 3, 0},
        {RECEIVER_KVR4M, LAYOUT_WHITE_NOISE, 3, 0},
        {255, LAYOUT_RECEIVER_CALIBRATION, 3, 0},
        {255, LAYOUT_SENSOR_CALIBRATION, 3, 0},
    };
    // One model serves every case, so each case must set receiver, geometry and magnetic channels
    // afresh.
    for (const Case& c : cases) {
        setCalibration(c.receiver, c.geometry);
        setMagneticOn(c.magneticOn);
        EXPECT_EQ(writer.getBytesNeededForCal(), c.bytes) << c.receiver << " " << c.geometry << " " << c.magneticOn;
    }
}

TEST_F(ConfigNetworkSettingsTest, SpaceCheckKeepsASixteenthOfTheDriveFree) {
    int asked = 0;
    // 64,000,000,000 bytes in total and 4,300,000,000 free; the reserve kept free is a sixteenth
    // of the total, 4,000,000,000 bytes.
    ConfigJsonFileIO::VolumeSpace volume{64000000000LL, 4300000000LL};
    // Replaces the volume query, so the test controls total and free bytes and counts how often
    // the drive is consulted.
    writer.volumeSpace = [&](const QString& folder) {
        EXPECT_EQ(folder, "/media/sd");
        ++asked;
        return volume;
    };
    setCalibration(RECEIVER_KVR4M, LAYOUT_SENSOR_CALIBRATION);
    setMagneticOn(3);

    QString message = "untouched";
    // Needed is 381,681,664 + 4,000,000,000 = 4,381,681,664 bytes against 4,300,000,000 free, a
    // shortfall of 81,681,664 bytes that the message reports as 0.08 GB.
    EXPECT_FALSE(writer.enoughDiskSpaceForCalRec("/media/sd", message));
    EXPECT_EQ(message, "Insufficient space available to perform a sensor calibration. Free up 0.08 GB of space or "
                       "select a different drive.");

    // Equal is not enough; one byte more is.
    volume.available = 381681664LL + 4000000000LL;
    EXPECT_FALSE(writer.enoughDiskSpaceForCalRec("/media/sd", message));
    // At exact equality the shortfall is zero and shown as 0.00 GB, yet the check still fails.
    EXPECT_NE(message.indexOf("0.00 GB"), -1) << message.toStdString();
    volume.available += 1;
    message = "untouched";
    EXPECT_TRUE(writer.enoughDiskSpaceForCalRec("/media/sd", message));
    // On success the message argument is left as it was.
    EXPECT_EQ(message, "untouched");

    setCalibration(RECEIVER_KVR4M, LAYOUT_RECEIVER_CALIBRATION);
    volume.available = 0;
    // KVR4M receiver calibration needs 121,241,600 bytes, so with nothing free it fails with the
    // receiver wording.
    EXPECT_FALSE(writer.enoughDiskSpaceForCalRec("/media/sd", message));
    EXPECT_TRUE(message.startsWith("Insufficient space available to perform a receiver calibration."));

    // Nothing to record: the drive is not looked at.
    asked = 0;
    setCalibration(RECEIVER_JEX1, LAYOUT_RECEIVER_CALIBRATION);
    EXPECT_TRUE(writer.enoughDiskSpaceForCalRec("/media/sd", message));
    // JEX1 receiver calibration needs 0 bytes, as in the table above, so the check succeeds
    // without calling volumeSpace.
    EXPECT_EQ(asked, 0);
}

TEST_F(ConfigNetworkSettingsTest, SpaceCheckOnARealFolder) {
    orvtest::TempDir dir{"cfgspace"};
    const QString folder = QString::fromStdString(dir.path());
    setCalibration(RECEIVER_KVR4M, LAYOUT_SENSOR_CALIBRATION);
    setMagneticOn(3);
    const QStorageInfo volume(folder);
    ASSERT_TRUE(volume.isValid());
    // The real volume query is used here, so the expectation restates the strict rule: needed
    // bytes plus a sixteenth of the total must be below the available bytes.
    const bool expected = 381681664LL + volume.bytesTotal() / 16 < volume.bytesAvailable();
    QString message;
    EXPECT_EQ(writer.enoughDiskSpaceForCalRec(folder, message), expected);
    // An empty message must go with success and a filled one with failure.
    EXPECT_EQ(message.isEmpty(), expected);
}

} // namespace
