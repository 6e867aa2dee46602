// Saving a receiver's "config.json": root and network objects, the save flow with its name,
// folder, space and write checks, and reading a saved file back with the system's reader.
#include "receiverconfig/ConfigJsonFileIO.h"

#include "BoxRecorder.h"

#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"
#include "receiverconfig/ScheduleTypes.h"
#include "receiverconfig/TimezoneList.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "plots/TrayMessageHook.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtException.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file never equals the
// non-empty contents the tests expect.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Succeeds only when every byte was written, so a setup write that comes up short stops the test
// through ASSERT_TRUE instead of posing as a save failure later.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each test gets a fresh temporary folder, a model and a writer bound to it. File dialog answers
// are queued in answers and consumed in order. Every dialog request is kept in requests, tray
// messages are collected in tray, and message boxes are checked through boxes.
class ConfigJsonFileTest : public ::testing::Test {
public:
    // Clearing both settings groups keeps values stored by an earlier test or run from seeding the
    // model, and from satisfying the later "network/netMode" checks.
    void SetUp() override {
        QSettings().remove("ConfigModel");
        QSettings().remove("network");
        model.saveOnDestroy = false;
        // Baseline for every test: a KVR4M receiver, technique 1 and geometry 0. RootObjectKeys
        // relies on the receiver name "KVR-4M" coming from this default.
        setReceiver(RECEIVER_KVR4M);
        setMeta(ConfigMetaItem::SurveyTechnique, 1);
        setMeta(ConfigMetaItem::LayoutGeometry, 0);
        // Title and text are joined with "|", so one string comparison checks both parts of a tray
        // message.
        TrayMessageHook::setHandler([this](const QString& title, const QString& text) { tray << title + "|" + text; });
        // Every request is recorded. When the queue is empty the answer is an empty list, and the
        // tests use that point as where the save flow gives up and returns false.
        VtFileDialog::setAnswerer([this](const VtFileDialog::Request& r) {
            requests << r;
            return answers.isEmpty() ? QStringList() : QStringList{answers.takeFirst()};
        });
    }
    // The hooks are reset because their lambdas capture this. "network" is removed because a
    // successful save stores "network/netMode" there.
    void TearDown() override {
        VtFileDialog::setAnswerer(nullptr);
        TrayMessageHook::setHandler(nullptr);
        QSettings().remove("network");
    }

    // Each helper sets one column of one model item through setData, at the index the model's
    // getter returns.
    void setMeta(int column, const QVariant& value) { model.setData(model.getMetaIndex(column), value); }
    void setNet(int column, const QVariant& value) { model.setData(model.getNetworkIndex(column), value); }
    void setReceiver(int type) { model.setData(model.getReceiverIndex(ReceiverPanelItem::ReceiverType), type); }
    void setScheduleType(int type) { model.setData(model.getScheduleIndex(ScheduleTypeItem::ScheduleType), type); }
    // Maps a bare file name into the temporary folder.
    QString file(const char* name) const { return QString::fromStdString(dir.file(name)); }

    // Members are built in declaration order, so the folder exists before the model, and the model
    // exists before the writer takes its address. Destruction runs in reverse.
    orvtest::TempDir dir{"cfgsave"};
    ConfigTreeModel model;
    ConfigJsonFileIO writer{&model};
    QStringList answers;
    QVector<VtFileDialog::Request> requests;
    QStringList tray;
    BoxRecorder boxes;
};

TEST_F(ConfigJsonFileTest, NetworkObjectByModeAndSwitches) {
    setNet(ConfigNetItem::IpAddress, " 10.0. 0.1 ");
    setNet(ConfigNetItem::NameServers, QStringList{" 8.8.8.8"});
    setNet(ConfigNetItem::DataSharePassword, "pässword");
    setNet(ConfigNetItem::FileTransferEnabled, true);
    setNet(ConfigNetItem::FileTransferMethod, 0);
    setNet(ConfigNetItem::ServerUrl, " host .org");
    setNet(ConfigNetItem::SshKey, "");
    setNet(ConfigNetItem::MqttEnabled, true);
    setNet(ConfigNetItem::MqttPassword, "mq-pass");

    struct Case {
        int mode;
        const char* modeText; // nullptr: no "mode"
        bool dataShare;
        bool services;
    };
    // Expected results by mode: 0 writes "off" without services, 1 and 2 write dhcp and static
    // with rsync and mqtt, 3 and 4 write dhcp and static without them, 4 alone sets ds_enabled,
    // and 5 writes no "mode" key at all.
    const Case cases[] = {{0, "off", false, false},   {1, "dhcp", false, true},  {2, "static", false, true},
                          {3, "dhcp", false, false},  {4, "static", true, false}, {5, nullptr, false, false}};
    for (const Case& c : cases) {
        setNet(ConfigNetItem::Mode, c.mode);
        const QJsonObject net = writer.constructNetwork();
        EXPECT_EQ(net.contains("mode"), c.modeText != nullptr) << c.mode;
        if (c.modeText) {
            EXPECT_EQ(net.value("mode").toString(), c.modeText) << c.mode;
        }
        EXPECT_EQ(net.value("ds_enabled").toBool(), c.dataShare) << c.mode;
        EXPECT_EQ(net.contains("rsync"), c.services) << c.mode;
        EXPECT_EQ(net.contains("mqtt"), c.services) << c.mode;
        // Transfer method 0 is in force for the whole loop, so "sftp" must be absent in every
        // mode.
        EXPECT_FALSE(net.contains("sftp")) << c.mode;
        // These checks do not depend on the mode and must hold for each of the six cases.
        EXPECT_EQ(net.value("ipaddr").toString(), "10.0.0.1");
        EXPECT_EQ(net.value("nameserver").toArray(), QJsonArray{" 8.8.8.8"});
        // The data-share password is stored as base64 of its UTF-8 bytes, which includes the
        // non-ASCII letter. Base64 text is ASCII, so toLatin1 loses nothing.
        EXPECT_EQ(QByteArray::fromBase64(net.value("password").toString().toLatin1()), QString("pässword").toUtf8());
        EXPECT_EQ(net.value("version").toInt(), 1);
        // The default of true makes a missing key fail; the key must be present and false.
        EXPECT_FALSE(net.value("serve_dhcp").toBool(true));
    }
    // Mode 2 is one of the modes that emit the rsync and mqtt objects, so their contents can be
    // inspected.
    setNet(ConfigNetItem::Mode, 2);
    QJsonObject net = writer.constructNetwork();
    const QJsonObject rsync = net.value("rsync").toObject();
    EXPECT_EQ(rsync.value("url").toString(), "host.org");
    // "identity" must be written even though the SSH key is empty.
    EXPECT_TRUE(rsync.contains("identity"));
    EXPECT_EQ(rsync.value("identity").toString(), "");
    // With the limit switch still off, the limit is written as 0. The default of -1 makes an
    // absent key fail.
    EXPECT_EQ(rsync.value("rsync_bandwidth_limit").toInt(-1), 0);
    // The MQTT password is stored encrypted and must decrypt back to the entered text.
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(net.value("mqtt").toObject().value("pass").toString()), "mq-pass");

    // Method 1 swaps rsync for sftp. Even with the limit enabled at 300, sftp carries no bandwidth
    // limit, and its identity is the encrypted key.
    setNet(ConfigNetItem::FileTransferMethod, 1);
    setNet(ConfigNetItem::SshKey, "ssh-rsa KEY");
    setNet(ConfigNetItem::RsyncLimitEnabled, true);
    setNet(ConfigNetItem::RsyncLimit, 300);
    net = writer.constructNetwork();
    EXPECT_FALSE(net.contains("rsync"));
    EXPECT_FALSE(net.value("sftp").toObject().contains("rsync_bandwidth_limit"));
    EXPECT_EQ(VeltropUtil::orv_vt_decrypt(net.value("sftp").toObject().value("identity").toString()), "ssh-rsa KEY");

    // Back on method 0, the enabled limit of 300 now appears under rsync. Method 2 writes neither
    // transfer object.
    setNet(ConfigNetItem::FileTransferMethod, 0);
    EXPECT_EQ(writer.constructNetwork().value("rsync").toObject().value("rsync_bandwidth_limit").toInt(), 300);
    setNet(ConfigNetItem::FileTransferMethod, 2);
    net = writer.constructNetwork();
    EXPECT_FALSE(net.contains("rsync") || net.contains("sftp"));
}

TEST_F(ConfigJsonFileTest, RootObjectKeys) {
    setMeta(ConfigMetaItem::GnssGps, 1);
    setMeta(ConfigMetaItem::GnssQzss, 0);
    setMeta(ConfigMetaItem::GnssBeiDou, 1);
    setMeta(ConfigMetaItem::GnssGalileo, 0);
    setMeta(ConfigMetaItem::GnssGlonass, 0);
    // Schedule type is left at its default here, which is written as the button-only label with
    // one "config" entry.
    QJsonObject root = writer.constructJSON();
    EXPECT_EQ(root.value("version").toInt(), 20);
    EXPECT_EQ(root.value("receiver").toString(), "KVR-4M");
    EXPECT_EQ(root.value("schedule").toString(), "No Schedule (button only)");
    EXPECT_EQ(root.value("config").toArray().size(), 1);
    EXPECT_TRUE(root.contains("network"));
    EXPECT_TRUE(root.contains("orvanta_version"));
    // The GNSS object carries each constellation flag exactly as set, plus its own version 1.
    EXPECT_EQ(root.value("GNSS").toObject(), (QJsonObject{{"GPS", 1},
                                                          {"QZSS", 0},
                                                          {"BeiDou", 1},
                                                          {"Galileo", 0},
                                                          {"GLONASS", 0},
                                                          {"version", 1}}));

    // Techniques 0, 1 and 2 are written unchanged, while 4 is written as 3. The default of -1
    // makes an absent key fail.
    const std::pair<int, int> techniques[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}};
    for (const auto& t : techniques) {
        setMeta(ConfigMetaItem::SurveyTechnique, t.first);
        EXPECT_EQ(writer.constructJSON().value("surveyTechnique").toInt(-1), t.second) << t.first;
    }
    // Restores the fixture's technique so the checks below see the baseline.
    setMeta(ConfigMetaItem::SurveyTechnique, 1);

    // A KVR4N configuration omits the network object.
    setReceiver(RECEIVER_KVR4N);
    EXPECT_FALSE(writer.constructJSON().contains("network"));

    setReceiver(RECEIVER_KVR4M);
    // Schedule type 7 drops the "schedule" key. UnknownScheduleTypeWritesAFileTheReaderRefuses
    // shows such a file is then refused by the reader.
    setScheduleType(7);
    EXPECT_FALSE(writer.constructJSON().contains("schedule"));
}

// An existing "settings.json" is offered first, then "Config.json", which differs only in case.
// Both names are refused, and the third dialog gets the empty answer that ends the flow.
TEST_F(ConfigJsonFileTest, WrongNameIsRefusedWithoutTouchingTheChosenFile) {
    const QByteArray before = "{\"mine\": true}\n";
    ASSERT_TRUE(writeAll(file("settings.json"), before));
    answers << file("settings.json") << file("Config.json");

    EXPECT_FALSE(writer.writeToJSON());
    // The refused file must keep its exact bytes, so nothing may be written before the name check.
    EXPECT_EQ(readAll(file("settings.json")), before);
    EXPECT_FALSE(QFile::exists(file("Config.json")));
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[0].title, "Wrong file name");
    EXPECT_EQ(boxes.boxes[0].text, "Filename must be 'config.json'");
    // Three requests: two answered with refused names, and one answered with nothing.
    EXPECT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].key, "ConfigCreatorWindow");
    EXPECT_EQ(requests[0].caption, "Select target location");
    EXPECT_EQ(requests[0].filter, "Config file (*.json)");
    // The folder holds only the pre-existing file, so no trial or temporary file is left behind by
    // the refusals.
    EXPECT_EQ(QDir(dir.path().c_str()).entryList(QDir::Files), QStringList{"settings.json"});
    EXPECT_TRUE(tray.isEmpty());
}

TEST_F(ConfigJsonFileTest, SavedFileIsIndentedAndReported) {
    answers << file("config.json");
    ASSERT_TRUE(writer.writeToJSON());
    const QByteArray text = readAll(file("config.json"));
    const QJsonObject written = QJsonDocument::fromJson(text).object();
    // The saved file must parse to the same object the writer builds. The next line also pins the
    // exact bytes to Qt's indented form, four spaces per level.
    EXPECT_EQ(written, writer.constructJSON());
    EXPECT_EQ(text, QJsonDocument(written).toJson(QJsonDocument::Indented));
    EXPECT_TRUE(text.contains("\n    \"GNSS\": {"));
    // The tray message reports the path with native separators.
    EXPECT_EQ(tray, QStringList{"Configuration Saved|File saved to " + QDir::toNativeSeparators(file("config.json"))});
    EXPECT_EQ(QDir(dir.path().c_str()).entryList(QDir::Files), QStringList{"config.json"}); // no probe left
    // A successful save also stores the network mode in settings. SetUp's removal guarantees this
    // entry came from this save.
    EXPECT_TRUE(QSettings().contains("network/netMode"));
}

// The first answer points into a subfolder that does not exist. The writer must throw
// VT_WRITING_FAILED rather than return false, and must not create the folder.
TEST_F(ConfigJsonFileTest, FailedWritesThrowAndKeepTheOldFile) {
    // A folder where nothing can be created.
    answers << QString::fromStdString(dir.file("missing/config.json"));
    try {
        writer.writeToJSON();
        FAIL() << "expected a writing failure";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_WRITING_FAILED);
    }
    EXPECT_FALSE(QFile::exists(file("missing")));

    // With an old file in place, the save runs inside the size limit's scope, which the test's own
    // message treats as a short write. The writer must throw and name the file in its message.
    const QByteArray old = "{}";
    ASSERT_TRUE(writeAll(file("config.json"), old));
    answers << file("config.json");
    {
        orvtest::FileSizeLimit limit(200);
        try {
            const bool saved = writer.writeToJSON();
            FAIL() << "a short write was reported as saved: " << saved;
        } catch (const VtException& e) {
            EXPECT_EQ(e.type, VT_WRITING_FAILED);
            EXPECT_NE(std::string(e.what()).find("config.json"), std::string::npos) << e.what();
        }
    }
    // The limit has ended here. The old contents survive, no tray message appears and no network
    // mode is stored, so settings are saved only after a complete write.
    EXPECT_EQ(readAll(file("config.json")), old);
    EXPECT_TRUE(tray.isEmpty());
    EXPECT_FALSE(QSettings().contains("network/netMode"));
}

TEST_F(ConfigJsonFileTest, CalibrationWithoutSpaceAsksAgain) {
    // Geometry 3 is the calibration case named by the test. The stubbed volumeSpace returns fixed
    // figures for any path, so the outcome does not depend on the machine's disk.
    setMeta(ConfigMetaItem::LayoutGeometry, 3);
    writer.volumeSpace = [](const QString&) { return ConfigJsonFileIO::VolumeSpace{64000000000LL, 4300000000LL}; };
    const QByteArray old = "{\"old\": 1}";
    ASSERT_TRUE(writeAll(file("config.json"), old));
    answers << file("config.json");
    // The critical box is followed by a second dialog, which gets the empty answer, so the save
    // returns false and the old file stays as it was.
    EXPECT_FALSE(writer.writeToJSON());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, "Insufficient SD Card Memory");
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(requests.size(), 2);
    EXPECT_EQ(readAll(file("config.json")), old);
}

// A schedule, a controlled-source transmitter and every kind of channel value survive a save
// and a read into a fresh tree.
TEST_F(ConfigJsonFileTest, SavedFileReadsBackThroughTheReader) {
    setMeta(ConfigMetaItem::SurveyTechnique, 2);
    const TimezoneList zones;
    // The default zone's label and its own offset are set together, so the pair read back is one
    // the zone list knows.
    setMeta(ConfigMetaItem::TimeZoneName, zones.labels.value(zones.defaultIndex));
    setMeta(ConfigMetaItem::UtcOffset, zones.getOffset(zones.defaultIndex));
    setMeta(ConfigMetaItem::CompanyName, "Field Co");
    setMeta(ConfigMetaItem::StationName, "S1");
    setMeta(ConfigMetaItem::TransmitterType, 2);
    setMeta(ConfigMetaItem::TransmitterSerial, 55);
    // Only gapSeconds and the two record frequencies (8 and 64) are set. The rest keep their
    // defaults, and record 1 is later compared whole.
    txScheduleHeader_t header;
    header.gapSeconds = 2;
    std::vector<txScheduleRecord_t> records(2);
    records[0].frequency = 8.0f;
    records[1].frequency = 64.0f;
    setMeta(ConfigMetaItem::TxScheduleHeader, QVariant::fromValue(header));
    setMeta(ConfigMetaItem::TxScheduleRecords, QVariant::fromValue(records));
    setMeta(ConfigMetaItem::TxScheduleEnabled, QVariant::fromValue(QVector<bool>{true, true}));
    setScheduleType(Single);
    const QDateTime start(QDate(2024, 3, 5), QTime(6, 15), Qt::UTC);
    // Two one-hour recordings starting at 06:15 and 18:15 UTC, added as rows 1 and 2 after the
    // default row 0.
    model.addScheduledItem("morning", start, start.addSecs(3600), true, QModelIndex());
    model.addScheduledItem("evening", start.addSecs(12 * 3600), start.addSecs(13 * 3600), true, QModelIndex());
    // Rows get distinct values so a swap would show. Row 1 gets line length 40, E2 on, E1 gain 3,
    // H1 filter 1 and RtmtMid off. Row 2 gets 80, E2 off, gain 4, filter 2 and RtmtMid on.
    for (int row = 1; row <= 2; ++row) {
        model.setChannelData(row, "E1", ChannelSettingsItem::LineLength, 40.0 * row);
        model.setChannelData(row, "E2", ChannelSettingsItem::Enabled, row == 1);
        model.setChannelData(row, "E1", ChannelSettingsItem::Gain, row + 2);
        model.setChannelData(row, "H1", ChannelSettingsItem::LowPassFilter, row);
        model.setData(model.getScheduledItemIndex(row, ScheduleDataItem::RtmtMid), row == 2);
        model.setData(model.getScheduledItemIndex(row, ScheduleDataItem::Notes), QStringLiteral("n%1").arg(row));
    }
    // Only row 0, the default recording, gets an H2 sensor type and serial.
    model.setChannelData(0, "H2", ChannelSettingsItem::SensorTypeId, SENSOR_KCR140);
    model.setChannelData(0, "H2", ChannelSettingsItem::SensorSerial, 4242);
    answers << file("config.json");
    ASSERT_TRUE(writer.writeToJSON());

    // A separate model and reader, so every value checked below must come from the file.
    ConfigTreeModel back;
    back.saveOnDestroy = false;
    ConfigJsonFileIO reader(&back);
    reader.readFromJSON(file("config.json"));

    EXPECT_EQ(configValueToInt(back.data(back.getMetaIndex(ConfigMetaItem::SurveyTechnique))), 2);
    for (int column : {int(ConfigMetaItem::UtcOffset), int(ConfigMetaItem::CompanyName),
                       int(ConfigMetaItem::StationName), int(ConfigMetaItem::TransmitterType),
                       int(ConfigMetaItem::TransmitterSerial)})
        EXPECT_EQ(back.data(back.getMetaIndex(column)).toString(), model.data(model.getMetaIndex(column)).toString())
            << column;
    EXPECT_EQ(back.data(back.getReceiverIndex(0)).toInt(), RECEIVER_KVR4M);
    EXPECT_EQ(back.data(back.getScheduleIndex(0)).toInt(), Single);
    // One default row plus the two scheduled ones.
    ASSERT_EQ(back.rowCount(back.getScheduleIndex(0)), 3);
    // The default recording reads back as the first scheduled one, which entry 0 describes.
    const int source[] = {1, 1, 2};
    // Each read-back row is compared with the model row that source names: rows 0 and 1 with model
    // row 1, row 2 with model row 2.
    for (int row = 0; row < 3; ++row) {
        const int from = source[row];
        for (int column : {int(ScheduleDataItem::Notes), int(ScheduleDataItem::Mode),
                           int(ScheduleDataItem::DecimationScheme)})
            EXPECT_EQ(back.data(back.getScheduledItemIndex(row, column)).toString(),
                      model.data(model.getScheduledItemIndex(from, column)).toString())
                << row << " " << column;
        for (int column : {int(ScheduleDataItem::RtmtHigh), int(ScheduleDataItem::RtmtMid),
                           int(ScheduleDataItem::RtmtLow)})
            EXPECT_EQ(back.data(back.getScheduledItemIndex(row, column)).toBool(),
                      model.data(model.getScheduledItemIndex(from, column)).toBool())
                << row << " " << column;
        // All five channels and six columns are compared as strings, which covers boolean, integer
        // and floating values alike.
        for (const QString tag : {"E1", "E2", "H1", "H2", "H3"})
            for (int column : {int(ChannelSettingsItem::Enabled), int(ChannelSettingsItem::LowPassFilter),
                               int(ChannelSettingsItem::Gain), int(ChannelSettingsItem::LineLength),
                               int(ChannelSettingsItem::SensorTypeId), int(ChannelSettingsItem::SensorSerial)})
                EXPECT_EQ(back.getChannelData(row, tag, column).toString(), model.getChannelData(from, tag, column).toString())
                    << row << " " << tag.toStdString() << " " << column;
    }
    // Start times and names are checked only for the scheduled rows. They are compared as ISO text
    // so a time-spec difference still counts when the printed time differs.
    for (int row = 1; row <= 2; ++row) {
        EXPECT_EQ(back.data(back.getScheduledItemIndex(row, ScheduleDataItem::Start)).toDateTime().toString(Qt::ISODate).toStdString(),
                  model.data(model.getScheduledItemIndex(row, ScheduleDataItem::Start)).toDateTime().toString(Qt::ISODate).toStdString());
        EXPECT_EQ(back.data(back.getScheduledItemIndex(row, ScheduleDataItem::Name)).toString(),
                  model.data(model.getScheduledItemIndex(row, ScheduleDataItem::Name)).toString());
    }
    const auto backRecords =
        back.data(back.getMetaIndex(ConfigMetaItem::TxScheduleRecords)).value<std::vector<txScheduleRecord_t>>();
    // Both transmitter records and the header's gap come back. Record 1 (64 Hz) is compared field
    // by field through its equality operator.
    ASSERT_EQ(backRecords.size(), 2u);
    EXPECT_EQ(backRecords[1], records[1]);
    EXPECT_EQ(back.data(back.getMetaIndex(ConfigMetaItem::TxScheduleHeader)).value<txScheduleHeader_t>().gapSeconds, 2);
}

// An MT and a TDEM configuration read back give the same document again (the network object
// aside: its secrets are never loaded).
TEST_F(ConfigJsonFileTest, MtAndTdemDocumentsReadBackWhole) {
    // One MT case on a KVR1M and one TDEM case on a KVR4M. The fixture is not reset between
    // iterations, so the second case also carries the first case's settings.
    const struct {
        int receiver;
        int technique;
    } cases[] = {{RECEIVER_KVR1M, 1}, {RECEIVER_KVR4M, 4}};
    for (const auto& c : cases) {
        // Labels each failure with the technique of the case that produced it.
        SCOPED_TRACE(c.technique);
        setReceiver(c.receiver);
        setMeta(ConfigMetaItem::SurveyTechnique, c.technique);
        const TimezoneList zones;
        setMeta(ConfigMetaItem::TimeZoneName, zones.labels.value(zones.defaultIndex));
        setMeta(ConfigMetaItem::UtcOffset, zones.getOffset(zones.defaultIndex));
        setMeta(ConfigMetaItem::CompanyName, "Field Co");
        setMeta(ConfigMetaItem::SurveyName, "North");
        setMeta(ConfigMetaItem::TransmitterType, 1);
        setMeta(ConfigMetaItem::TransmitterSerial, 77);
        setMeta(ConfigMetaItem::TxLoopLength, 100.5);
        setMeta(ConfigMetaItem::TxLoopWidth, 50);
        setMeta(ConfigMetaItem::TxLoopTurns, 2);
        setMeta(ConfigMetaItem::TxWireSize, "AWG 12");
        setMeta(ConfigMetaItem::TransmitterDriverType, 1);
        setMeta(ConfigMetaItem::TxSensorSerial, 5);
        model.setChannelData(0, "E2", ChannelSettingsItem::Enabled, false);
        model.setChannelData(0, "E1", ChannelSettingsItem::Gain, 2);
        model.setChannelData(0, "E1", ChannelSettingsItem::LowPassFilter, 1);
        // The TDEM case also gives the magnetic channels a sensor type, serial and filter 0.
        if (c.technique == 4) {
            for (const char* tag : {"H1", "H2", "H3"}) {
                model.setChannelData(0, tag, ChannelSettingsItem::LowPassFilter, 0);
                model.setChannelData(0, tag, ChannelSettingsItem::SensorTypeId, SENSOR_KCR140);
                model.setChannelData(0, tag, ChannelSettingsItem::SensorSerial, 300);
            }
        }
        answers << file("config.json");
        ASSERT_TRUE(writer.writeToJSON());
        QJsonObject written = QJsonDocument::fromJson(readAll(file("config.json"))).object();

        ConfigTreeModel back;
        back.saveOnDestroy = false;
        // Reads into a fresh model, then rebuilds the document from that model with a second
        // object bound to it.
        ConfigJsonFileIO(&back).readFromJSON(file("config.json"));
        QJsonObject again = ConfigJsonFileIO(&back).constructJSON();
        written.remove("network");
        again.remove("network");
        // Comparing the serialized text makes a failure print both documents in full.
        EXPECT_EQ(QJsonDocument(again).toJson().toStdString(), QJsonDocument(written).toJson().toStdString());
        // Removing the file lets the next iteration's save start from an empty folder with a newly
        // queued answer.
        QFile::remove(file("config.json"));
    }
}

// The writer still saves a configuration with an unknown schedule type, but the reader must reject
// the result as an invalid data file.
TEST_F(ConfigJsonFileTest, UnknownScheduleTypeWritesAFileTheReaderRefuses) {
    setScheduleType(7);
    answers << file("config.json");
    ASSERT_TRUE(writer.writeToJSON());
    ConfigTreeModel back;
    back.saveOnDestroy = false;
    ConfigJsonFileIO reader(&back);
    try {
        reader.readFromJSON(file("config.json"));
        FAIL() << "the reader must refuse a file without a schedule";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_DATA_FILE);
    }
}

} // namespace
