// Reading a receiver's "config.json" into the configuration tree: root keys, network and
// secrets, scheduled recordings, channels, decimation, errors and the rollback of a failed read.
#include "receiverconfig/ConfigJsonFileIO.h"

#include "BoxRecorder.h"

#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/DecimationModel.h"
#include "receiverconfig/GainProxyModel.h"
#include "receiverconfig/LPFProxyModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"
#include "receiverconfig/TimezoneList.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include "support/TempDir.h"

#include "vtlib/base/VtException.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds the "decimation" object for a scheme from the DecimationModel catalogue row of that id.
// DecimationObjectOfARecording compares it key for key with what the reader writes, so its layout
// must match.
QJsonObject decimationOf(DecimationModel::DecimationId id) {
    DecimationModel catalogue;
    auto value = [&](int column) { return catalogue.index(id, column).data().toInt(); };
    return QJsonObject{{"divider_id", value(DecimationModel::DividerId)},
                       {"interleave_lev0", value(DecimationModel::InterleaveLev0)},
                       {"interleave_lev1", value(DecimationModel::InterleaveLev1)},
                       {"version", 1},
                       {"version_1", QJsonObject{{"period", value(DecimationModel::Period)},
                                                 {"interleave_96k", value(DecimationModel::Interleave96k)},
                                                 {"interleave_24k", value(DecimationModel::Interleave24k)},
                                                 {"interleave_2400", value(DecimationModel::Interleave2400)},
                                                 {"interleave_150", value(DecimationModel::Interleave150)},
                                                 {"interleave_30", value(DecimationModel::Interleave30)},
                                                 {"version", 1}}}};
}

// A minimal config entry. "Layout_Type" must be present, as the broken-file test shows.
QJsonObject entry(const QString& name, const QJsonArray& channels = {},
                  DecimationModel::DecimationId scheme = DecimationModel::DEC_2400_24K) {
    return QJsonObject{{"chanconfig", channels},
                       {"config_index", 0},
                       {"decimation", decimationOf(scheme)},
                       {"layout", QJsonObject{{"Layout_Type", 0}}},
                       {"schedule_name", name}};
}

// A version-20 root for a KVR-4M with a single schedule. The empty timezone selects the last zone
// of the list.
QJsonObject rootWith(const QJsonArray& entries) {
    return QJsonObject{{"version", 20},
                       {"receiver", "KVR-4M"},
                       {"timezone", ""},
                       {"schedule", "Single"},
                       {"surveyTechnique", 1},
                       {"config", entries}};
}

// Every value of the tree, as text, node by node.
QStringList snapshot(const ConfigTreeModel& model, const QModelIndex& parent = QModelIndex()) {
    // Each cell becomes "index/row/column:type=text". Lists are joined, dates are written in ISO
    // form and schedule vectors are reduced to their sizes, so two snapshots compare equal only
    // when every node holds the same values.
    QStringList values;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QVariant v = model.index(row, column, parent).data();
            QString text = v.toString();
            if (v.canConvert<QVariantList>() && v.userType() == QMetaType::QVariantList)
                text = v.toStringList().join(',');
            if (v.userType() == qMetaTypeId<QDateTime>())
                text = v.toDateTime().toString(Qt::ISODate);
            if (v.userType() == qMetaTypeId<QVector<bool>>())
                text = QString::number(v.value<QVector<bool>>().size());
            if (v.userType() == qMetaTypeId<std::vector<txScheduleRecord_t>>())
                text = QString::number(v.value<std::vector<txScheduleRecord_t>>().size());
            values << QStringLiteral("%1/%2/%3:%4=%5").arg(values.size()).arg(row).arg(column).arg(v.typeName(), text);
        }
        // Recurses depth first into the children under column 0 of each row.
        values << snapshot(model, model.index(row, 0, parent));
    }
    return values;
}

int toInt(const QVariant& value) {
    return configValueToInt(value);
}

class ConfigJsonFileIOTest : public ::testing::Test {
public:
    // Removes the "ConfigModel" settings group, so no test starts from values an earlier run
    // stored.
    void SetUp() override {
        QSettings().remove("ConfigModel");
        model.saveOnDestroy = false;
    }

    // Both write to "config.json" in the temp folder and read into the same model, so successive
    // reads within one test build on each other.
    void read(const QJsonObject& root) { readText(QJsonDocument(root).toJson()); }
    void readText(const QByteArray& text) {
        const std::string file = dir.writeText("config.json", text.toStdString());
        reader.readFromJSON(QString::fromStdString(file));
    }
    QVariant meta(int column) const { return model.data(model.getMetaIndex(column)); }
    QVariant net(int column) const { return model.data(model.getNetworkIndex(column)); }
    QVariant recording(int row, int column) const { return model.data(model.getScheduledItemIndex(row, column)); }
    QVariant channel(int row, const QString& tag, int column) const { return model.getChannelData(row, tag, column); }
    // The recording rows sit under schedule index 0.
    int scheduleCount() const { return model.rowCount(model.getScheduleIndex(0)); }
    // The gain row of a name under a channel's group.
    static int gainRow(int group, const QString& name) {
        GainProxyModel gains;
        gains.setGroupingFilter(static_cast<GainGrouping>(group));
        for (int row = 0; row < gains.rowCount(); ++row)
            if (gains.index(row, GainModel::NameColumn).data().toString() == name)
                return row;
        return -1;
    }

    // Declared in this order because the reader takes the model's address. boxes is destroyed
    // first, restoring the previous presenter before the model and reader go.
    orvtest::TempDir dir{"cfgjson"};
    ConfigTreeModel model;
    ConfigJsonFileIO reader{&model};
    BoxRecorder boxes;
};

// Captures warning lines for the length of a test.
class WarningLog {
public:
    // The handler is a captureless lambda, so captured lines go to a static list that each new log
    // clears. Only warnings are kept.
    WarningLog() {
        lines().clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                lines() << text;
        });
    }
    // Restores the handler that was installed before this log.
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler m_previous;
};

} // namespace

// Without a version, a stored 1 reads as 2 and a stored 2 as 0. At versions 13 and 20 the stored
// technique is kept.
TEST_F(ConfigJsonFileIOTest, TechniqueFollowsTheFileVersion) {
    const struct {
        QJsonValue version;
        int stored;
        int technique;
    } cases[] = {{QJsonValue(), 1, 2}, {QJsonValue(), 2, 0}, {13, 4, 4}, {13, 1, 1}, {20, 1, 1}, {20, 2, 2}, {20, 0, 0}};
    // Each case reads into a fresh model and reader, so earlier cases leave nothing behind.
    for (const auto& c : cases) {
        ConfigTreeModel fresh;
        fresh.saveOnDestroy = false;
        ConfigJsonFileIO io(&fresh);
        QJsonObject root = rootWith({entry("a")});
        // The version key is removed and put back only for the cases that have one.
        root.remove("version");
        if (!c.version.isUndefined())
            root["version"] = c.version;
        root["surveyTechnique"] = c.stored;
        const std::string file = dir.writeText("t.json", QJsonDocument(root).toJson().toStdString());
        io.readFromJSON(QString::fromStdString(file));
        EXPECT_EQ(toInt(fresh.data(fresh.getMetaIndex(ConfigMetaItem::SurveyTechnique))), c.technique)
            << c.version.toInt() << " " << c.stored;
    }
}

TEST_F(ConfigJsonFileIOTest, TdemFileReadsItsTransmitterAndLoopLayouts) {
    QJsonObject first = entry("a");
    first["layout"] = QJsonObject{
        {"Layout_Type", 0},
        {"tdem_layout", QJsonObject{{"powerline_filter", 60}, {"txSerial", 812}, {"txType", 3}}},
        {"tx_layout",
         QJsonObject{{"tx_loop_width_m", 50}, {"tx_loop_len_m", 100}, {"tx_loop_turns", 2}, {"tx_wire_size", "AWG10"}}}};
    // The receiver ID of "jexconfig" and the serial of its first channel entry go to the
    // transmitter driver type and the sensor serial.
    first["jexconfig"] = QJsonObject{{"receiverID", 8}, {"chanconfig", QJsonArray{QJsonObject{{"serial", 4711}}}}};
    QJsonObject root = rootWith({first});
    // At version 20 a stored 3 reads as 4, as the first assertion shows.
    root["surveyTechnique"] = 3;
    read(root);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::SurveyTechnique)), 4);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::PowerlineFilter)), 60);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::TransmitterSerial)), 812);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::TransmitterType)), 3);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::TxSensorSerial)), 4711);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::TransmitterDriverType)), 8);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::TxLoopWidth)), 50);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::TxLoopLength)), 100);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::TxLoopTurns)), 2);
    EXPECT_EQ(meta(ConfigMetaItem::TxWireSize).toString(), "AWG10");
}

// Aliases map to the same receiver type. "KVR-6e", with a lower-case e, is not recognised, so it
// falls back to type 1 and logs a warning.
TEST_F(ConfigJsonFileIOTest, ReceiverNamesAndAliases) {
    const struct {
        const char* name;
        int type;
        bool warned;
    } cases[] = {{"KVR-6E", 4, false}, {"ZT40", 12, false},     {"KVR-6/6E", 4, false},
                 {"KVR-6 Dualband", 4, false}, {"ZNL-6/6E", 5, false}, {"KVR-6e", 1, true}};
    for (const auto& c : cases) {
        ConfigTreeModel fresh;
        fresh.saveOnDestroy = false;
        ConfigJsonFileIO io(&fresh);
        QJsonObject root = rootWith({entry("a", {}, DecimationModel::DEC_2400_24K)});
        root["receiver"] = c.name;
        // The fast receivers record at 96000 samples per second.
        if (QString(c.name) == "ZT40")
            root["config"] = QJsonArray{entry("a", {}, DecimationModel::DEC_2400_96K)};
        const std::string file = dir.writeText("r.json", QJsonDocument(root).toJson().toStdString());
        // A new log for each case clears the lines of the last one.
        WarningLog log;
        io.readFromJSON(QString::fromStdString(file));
        EXPECT_EQ(toInt(fresh.data(fresh.getReceiverIndex(ReceiverPanelItem::ReceiverType))), c.type) << c.name;
        EXPECT_EQ(WarningLog::lines().contains("invalid receiver name read from config.json"), c.warned) << c.name;
    }
}

// An exact label selects its own entry, the partial "America/" selects the last label containing
// it, and an empty text selects the last label. The UTC offset follows the same index.
TEST_F(ConfigJsonFileIOTest, TimeZoneIsAnEntryOfTheZoneList) {
    const TimezoneList zones;
    ASSERT_GT(zones.labels.size(), 10);
    const int exact = zones.labels.size() / 2;
    int lastAmerica = -1;
    for (int k = 0; k < zones.labels.size(); ++k)
        if (zones.labels.at(k).contains("America/"))
            lastAmerica = k;
    ASSERT_GE(lastAmerica, 0);
    const struct {
        QString text;
        int index;
    } cases[] = {{zones.labels.at(exact), exact}, {"America/", lastAmerica}, {"", zones.labels.size() - 1}};
    for (const auto& c : cases) {
        QJsonObject root = rootWith({entry("a")});
        root["timezone"] = c.text;
        read(root);
        EXPECT_EQ(meta(ConfigMetaItem::TimeZoneName).toString(), zones.labels.at(c.index)) << c.text.toStdString();
        EXPECT_EQ(toInt(meta(ConfigMetaItem::UtcOffset)), zones.offsets.at(c.index));
    }
}

// Each case names the network object it reads and a check that runs on the fixture after the read.
TEST_F(ConfigJsonFileIOTest, NetworkModesAndTransferServers) {
    const QJsonArray servers{"8.8.8.8", "1.1.1.1"};
    const struct {
        const char* what;
        QJsonObject network;
        std::function<void(ConfigJsonFileIOTest&)> check;
    } cases[] = {
        {"data share", QJsonObject{{"mode", "static"}, {"ds_enabled", true}, {"ipaddr", "10.0.0.2"}},
         [](ConfigJsonFileIOTest& t) {
             EXPECT_EQ(toInt(t.net(ConfigNetItem::Mode)), ConfigNetItem::DataShare);
             EXPECT_EQ(t.net(ConfigNetItem::IpAddress).toString(), "10.0.0.2");
         }},
        {"live tool", QJsonObject{{"mode", "dhcp"}},
         [](ConfigJsonFileIOTest& t) { EXPECT_EQ(toInt(t.net(ConfigNetItem::Mode)), ConfigNetItem::LiveTool); }},
        {"off reads addresses",
         QJsonObject{{"mode", "off"}, {"ipaddr", " 192.168. 1.5 "}, {"netmask", "255.255.255.0"},
                     {"gateway", "192.168.1.1"}, {"nameserver", servers}},
         [](ConfigJsonFileIOTest& t) {
             EXPECT_EQ(toInt(t.net(ConfigNetItem::Mode)), ConfigNetItem::Off);
             // "off" mode still reads the addresses, and the spaces inside " 192.168. 1.5 " are
             // removed.
             EXPECT_EQ(t.net(ConfigNetItem::IpAddress).toString(), "192.168.1.5");
             EXPECT_EQ(t.net(ConfigNetItem::NetMask).toString(), "255.255.255.0");
             EXPECT_EQ(t.net(ConfigNetItem::Gateway).toString(), "192.168.1.1");
             EXPECT_EQ(t.net(ConfigNetItem::NameServers).toStringList(), QStringList({"8.8.8.8", "1.1.1.1"}));
         }},
        {"rsync before sftp",
         QJsonObject{{"mode", "static"},
                     {"rsync", QJsonObject{{"url", " srv.example "}, {"username", "fi eld"}, {"rsync_bandwidth_limit", 0}}},
                     {"sftp", QJsonObject{{"url", "other"}}},
                     {"mqtt", QJsonObject{{"url", "mq tt"}, {"username", "op"}}}},
         [](ConfigJsonFileIOTest& t) {
             EXPECT_EQ(toInt(t.net(ConfigNetItem::Mode)), ConfigNetItem::Static);
             // With both rsync and sftp present, rsync is taken as method 0. Spaces are removed
             // from the URL, the user name and the MQTT URL, and a bandwidth limit of 0 leaves the
             // limit disabled.
             EXPECT_EQ(toInt(t.net(ConfigNetItem::FileTransferMethod)), 0);
             EXPECT_TRUE(t.net(ConfigNetItem::FileTransferEnabled).toBool());
             EXPECT_EQ(t.net(ConfigNetItem::ServerUrl).toString(), "srv.example");
             EXPECT_EQ(t.net(ConfigNetItem::UserName).toString(), "field");
             EXPECT_FALSE(t.net(ConfigNetItem::RsyncLimitEnabled).toBool());
             EXPECT_TRUE(t.net(ConfigNetItem::MqttEnabled).toBool());
             EXPECT_EQ(t.net(ConfigNetItem::MqttUrl).toString(), "mqtt");
         }},
        {"sftp with limit ignored",
         QJsonObject{{"mode", "dhcp"}, {"sftp", QJsonObject{{"url", "s"}, {"rsync_bandwidth_limit", 40}}}},
         [](ConfigJsonFileIOTest& t) {
             EXPECT_EQ(toInt(t.net(ConfigNetItem::Mode)), ConfigNetItem::AutoDhcp);
             // sftp is method 1, and a bandwidth limit under "sftp" is not read.
             EXPECT_EQ(toInt(t.net(ConfigNetItem::FileTransferMethod)), 1);
             EXPECT_FALSE(t.net(ConfigNetItem::RsyncLimitEnabled).toBool());
         }},
    };
    for (const auto& c : cases) {
        ConfigTreeModel fresh;
        fresh.saveOnDestroy = false;
        model.deepCopy(&fresh);
        QJsonObject root = rootWith({entry("a")});
        root["network"] = c.network;
        read(root);
        SCOPED_TRACE(c.what);
        c.check(*this);
    }
    // None of the cases carries a secret, so no box appears.
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(ConfigJsonFileIOTest, SecretsAreNeverLoadedAndTheUserIsToldOnce) {
    QJsonObject root = rootWith({entry("a")});
    root["network"] = QJsonObject{{"mode", "static"}, {"ds_enabled", true}, {"password", "s3cret"}};
    read(root);
    // A non-empty data share password shows one box and is not loaded.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, "Data not loaded");
    EXPECT_EQ(boxes.boxes[0].text, "For security reasons, the data share password has not been loaded.");
    EXPECT_EQ(net(ConfigNetItem::DataSharePassword).toString(), "");

    boxes.boxes.clear();
    root["network"] = QJsonObject{{"mode", "static"}, {"ds_enabled", true}, {"password", ""}};
    // An empty password is no secret, so no box appears.
    read(root);
    EXPECT_TRUE(boxes.boxes.isEmpty());

    root["network"] = QJsonObject{{"mode", "static"},
                                  {"sftp", QJsonObject{{"url", "u"}, {"identity", "-----KEY-----"}}},
                                  {"mqtt", QJsonObject{{"url", "m"}, {"pass", "pw"}}}};
    read(root);
    // An SSH identity and an MQTT password give one box each, in that order, and neither is
    // loaded.
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[0].text, "For security reasons, the SSH key has not been loaded.");
    EXPECT_EQ(boxes.boxes[1].text, "For security reasons, the remote control server password has not been loaded.");
    EXPECT_EQ(net(ConfigNetItem::SshKey).toString(), "");
    EXPECT_EQ(net(ConfigNetItem::MqttPassword).toString(), "");
}

TEST_F(ConfigJsonFileIOTest, Kvr4nAndOtherGnssVersionsLeaveNetworkAndGnssAlone) {
    QJsonObject root = rootWith({entry("a", {}, DecimationModel::DEC_2400_96K)});
    root["receiver"] = "KVR-4N";
    root["network"] = QJsonObject{{"mode", "static"}, {"ipaddr", "10.1.1.1"}};
    root["GNSS"] = QJsonObject{{"version", 1}, {"GPS", 0}, {"GLONASS", 1}};
    read(root);
    // For a KVR-4N the network section is not read, leaving mode Off with no address, and the GNSS
    // flags keep their values.
    EXPECT_EQ(toInt(net(ConfigNetItem::Mode)), ConfigNetItem::Off);
    EXPECT_EQ(net(ConfigNetItem::IpAddress).toString(), "");
    EXPECT_EQ(toInt(meta(ConfigMetaItem::GnssGps)), 1);

    QJsonObject v2 = rootWith({entry("a")});
    v2["GNSS"] = QJsonObject{{"version", 2}, {"GPS", 0}, {"GLONASS", 1}};
    // GNSS version 2 is not read either, so the earlier values remain.
    read(v2);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::GnssGps)), 1);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::GnssGlonass)), 0);

    v2["GNSS"] = QJsonObject{{"version", 1}, {"GPS", 0}, {"GLONASS", 1}};
    // Version 1 on a KVR-4M is read: GPS off, GLONASS on and BeiDou off.
    read(v2);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::GnssGps)), 0);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::GnssGlonass)), 1);
    EXPECT_EQ(toInt(meta(ConfigMetaItem::GnssBeiDou)), 0);
}

TEST_F(ConfigJsonFileIOTest, BrokenFilesAreRefusedWithTheirType) {
    QJsonObject noReceiver = rootWith({entry("a")});
    noReceiver.remove("receiver");
    QJsonObject noEntries = rootWith({});
    QJsonObject noTag = rootWith({entry("a", QJsonArray{QJsonObject{{"on", 1}}})});
    QJsonObject noLayoutType = rootWith({entry("a")});
    // An immediately invoked lambda builds an entry whose layout lacks "Layout_Type".
    noLayoutType["config"] = QJsonArray{[] {
        QJsonObject e = entry("a");
        e["layout"] = QJsonObject{};
        return e;
    }()};
    const struct {
        const char* what;
        QByteArray text;
        int type;
    } cases[] = {{"not json", "{", 22},
                 {"no receiver", QJsonDocument(noReceiver).toJson(), 22},
                 {"empty config", QJsonDocument(noEntries).toJson(), 22},
                 {"channel without tag", QJsonDocument(noTag).toJson(), 22},
                 {"layout without type", QJsonDocument(noLayoutType).toJson(), 22}};
    // Each text must throw a VtException of type 22. ADD_FAILURE is reached only when nothing is
    // thrown.
    for (const auto& c : cases) {
        try {
            readText(c.text);
            ADD_FAILURE() << c.what;
        } catch (const VtException& e) {
            EXPECT_EQ(e.type, c.type) << c.what;
        }
    }
    try {
        // A file that does not exist throws VT_READING_FAILED instead.
        reader.readFromJSON(QString::fromStdString(dir.file("missing.json")));
        ADD_FAILURE() << "missing file";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_READING_FAILED);
    }
    // A zero byte after the document ends it.
    readText(QJsonDocument(rootWith({entry("a")})).toJson() + QByteArray(1, '\0') + "garbage");
    EXPECT_EQ(scheduleCount(), 1);
}

TEST_F(ConfigJsonFileIOTest, FailedReadPutsTheWholeTreeBack) {
    // A value set before the read must survive the failed read.
    model.setData(model.getMetaIndex(ConfigMetaItem::StationName), "Before");
    const QStringList before = snapshot(model);
    QJsonObject second = entry("b", QJsonArray{QJsonObject{{"tag", "E1"}, {"on", 0}, {"ga", 16}}});
    // Period 7 with a single interleave value matches no catalogue scheme.
    second["decimation"] = QJsonObject{{"version", 1},
                                       {"version_1", QJsonObject{{"period", 7}, {"interleave_24k", 3}}}};
    second["startTime"] = 1700000000;
    second["stopTime"] = 1700003600;
    // The first entry is valid, and its layout and channel would change the tree if they were
    // kept.
    QJsonObject first = entry("a", QJsonArray{QJsonObject{{"tag", "H1"}, {"on", 0}, {"type", 1}}});
    first["layout"] = QJsonObject{{"Layout_Type", 1}, {"Station_Name", "Half"}};
    QJsonObject root = rootWith({first, second});
    root["receiver"] = "KVR-6E";
    try {
        read(root);
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_DATA_FILE);
        EXPECT_EQ(e.message, "Unknown decimation scheme was detected in config.json. Aborting load.");
    }
    // Every node, including the station name "Before", is back as it was before the read, and the
    // schedule keeps its one row.
    EXPECT_EQ(snapshot(model), before);
    EXPECT_EQ(scheduleCount(), 1);
}

TEST_F(ConfigJsonFileIOTest, SingleEntryKeepsTheDefaultRecording) {
    QJsonObject only = entry("Night");
    only["startTime"] = 1700000000;
    read(rootWith({only}));
    // With one entry, the schedule keeps its default row and the entry's name and start are not
    // used.
    EXPECT_EQ(scheduleCount(), 1);
    EXPECT_EQ(recording(0, ScheduleDataItem::Name).toString(), "Manual Override");
}

TEST_F(ConfigJsonFileIOTest, SingleScheduleTimesAreTheZonesWallClockInWholeMinutes) {
    const TimezoneList zones;
    // The zone at +3600 s. In it, a start of day + 45 s is 01:00:45 and a stop of day + 7259 s is
    // 03:00:59. The seconds are dropped, giving 01:00 and 03:00 held as UTC date-times.
    const int plusOne = zones.offsets.indexOf(3600);
    ASSERT_GE(plusOne, 0);
    const qint64 day = QDateTime(QDate(2026, 3, 4), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    QJsonObject second = entry("b");
    second["startTime"] = static_cast<double>(day + 45);
    second["stopTime"] = static_cast<double>(day + 7200 + 59);
    QJsonObject root = rootWith({entry("a"), second});
    root["timezone"] = zones.labels.at(plusOne);
    read(root);
    // Row 0 is the first entry and the second entry is row 1.
    ASSERT_EQ(scheduleCount(), 2);
    EXPECT_EQ(recording(1, ScheduleDataItem::Start).toDateTime(),
              QDateTime(QDate(2026, 3, 4), QTime(1, 0), Qt::UTC));
    EXPECT_EQ(recording(1, ScheduleDataItem::Stop).toDateTime(),
              QDateTime(QDate(2026, 3, 4), QTime(3, 0), Qt::UTC));
    EXPECT_EQ(recording(1, ScheduleDataItem::Name).toString(), "b");
}

TEST_F(ConfigJsonFileIOTest, CrontabTimesMoveIntoTheZone) {
    const struct {
        int offset;
        QTime expected;
    } cases[] = {{7200, QTime(1, 30)}, {-19800, QTime(18, 0)}, {19800, QTime(5, 0)}, {0, QTime(23, 30)}};
    for (const auto& c : cases) {
        model.setData(model.getMetaIndex(ConfigMetaItem::UtcOffset), c.offset);
        // The offset is added to the crontab's 23:30 and wraps past midnight: +7200 s gives 01:30
        // and -19800 s gives 18:00.
        EXPECT_EQ(reader.getTimeFromCronTab({"30", "23", "*", "*", "*"}), c.expected) << c.offset;
    }
    // Fields out of range wrap; missing fields count as 0.
    model.setData(model.getMetaIndex(ConfigMetaItem::UtcOffset), 0);
    // Each field wraps on its own: minute 75 gives 15 and hour 25 gives 1, so the result is 01:15.
    EXPECT_EQ(reader.getTimeFromCronTab({"75", "25"}), QTime(1, 15));
    EXPECT_EQ(reader.getTimeFromCronTab({"30"}), QTime(0, 30));
    EXPECT_EQ(reader.getTimeFromCronTab({}), QTime(0, 0));
}

TEST_F(ConfigJsonFileIOTest, WeeklyCrontabLandsInTheCurrentWeek) {
    // Pinning the reference date keeps the results independent of the day the test runs.
    reader.referenceDate = QDate(2026, 3, 4); // a Wednesday
    ASSERT_EQ(reader.referenceDate.dayOfWeek(), 3);
    // The number 0 and a crontab without a weekday both land on Sunday 1 March, while the name
    // "Sun" lands on 8 March. Monday 22:00 at +7200 s crosses midnight into 3 March at 00:00.
    const struct {
        const char* cron;
        int offset;
        QDateTime expected;
    } cases[] = {{"0 12 * * Sun", 0, QDateTime(QDate(2026, 3, 8), QTime(12, 0), Qt::UTC)},
                 {"0 12 * * 0", 0, QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)},
                 {"0 22 * * Mon", 7200, QDateTime(QDate(2026, 3, 3), QTime(0, 0), Qt::UTC)},
                 {"30 23", 0, QDateTime(QDate(2026, 3, 1), QTime(23, 30), Qt::UTC)},
                 {"", 0, QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC)}};
    for (const auto& c : cases) {
        model.setData(model.getMetaIndex(ConfigMetaItem::UtcOffset), c.offset);
        QDateTime result;
        reader.setDateAndTime(result, "startTime_periodic", QJsonObject{{"startTime_periodic", c.cron}});
        EXPECT_EQ(result, c.expected) << c.cron;
    }
}

// A daily entry without a crontab and a weekly one with only minute and hour both load with a
// valid start.
TEST_F(ConfigJsonFileIOTest, PeriodicEntriesWithShortOrMissingCrontabsLoad) {
    for (const char* type : {"Daily", "Weekly"}) {
        ConfigTreeModel fresh;
        fresh.saveOnDestroy = false;
        model.deepCopy(&fresh);
        reader.referenceDate = QDate(2026, 3, 4);
        QJsonObject second = entry("b");
        if (QString(type) == "Weekly")
            second["startTime_periodic"] = "30 23";
        QJsonObject root = rootWith({entry("a"), second});
        root["schedule"] = type;
        root["timezone"] = "UTC+00:00";
        read(root);
        ASSERT_EQ(scheduleCount(), 2) << type;
        EXPECT_TRUE(recording(1, ScheduleDataItem::Start).toDateTime().isValid()) << type;
    }
}

TEST_F(ConfigJsonFileIOTest, EntriesOutOfStartOrderKeepTheirOwnSettings) {
    // "late" comes before "early" in the file but starts later. The schedule orders rows by start,
    // so early is row 1 and late row 2, and each keeps its own decimation, notes, gain and enabled
    // flag.
    QJsonObject late = entry("late", QJsonArray{QJsonObject{{"tag", "E1"}, {"on", 1}, {"ga", 16}, {"pg_ext", 2}}},
                             DecimationModel::DEC_2400_24K);
    late["startTime"] = 1800000000;
    late["stopTime"] = 1800003600;
    late["layout"] = QJsonObject{{"Layout_Type", 0}, {"Notes", "late notes"}};
    QJsonObject early = entry("early", QJsonArray{QJsonObject{{"tag", "E1"}, {"on", 0}, {"ga", 4}, {"pg_ext", 2}}},
                              DecimationModel::DEC_24000_24K);
    early["startTime"] = 1700000000;
    early["stopTime"] = 1700003600;
    early["layout"] = QJsonObject{{"Layout_Type", 0}, {"Notes", "early notes"}};
    read(rootWith({entry("a"), late, early}));
    ASSERT_EQ(scheduleCount(), 3);
    EXPECT_EQ(recording(1, ScheduleDataItem::Name).toString(), "early");
    EXPECT_EQ(recording(2, ScheduleDataItem::Name).toString(), "late");
    EXPECT_EQ(toInt(recording(1, ScheduleDataItem::DecimationScheme)), DecimationModel::DEC_24000_24K);
    EXPECT_EQ(toInt(recording(2, ScheduleDataItem::DecimationScheme)), DecimationModel::DEC_2400_24K);
    EXPECT_EQ(recording(1, ScheduleDataItem::Notes).toString(), "early notes");
    EXPECT_EQ(recording(2, ScheduleDataItem::Notes).toString(), "late notes");
    // A file gain of 4 reads as "High" and 16 as "Very High" in group 0.
    EXPECT_EQ(toInt(channel(1, "E1", ChannelSettingsItem::Gain)), gainRow(0, "High"));
    EXPECT_EQ(toInt(channel(2, "E1", ChannelSettingsItem::Gain)), gainRow(0, "Very High"));
    EXPECT_FALSE(channel(1, "E1", ChannelSettingsItem::Enabled).toBool());
    EXPECT_TRUE(channel(2, "E1", ChannelSettingsItem::Enabled).toBool());
}

TEST_F(ConfigJsonFileIOTest, ChannelValuesGainsFiltersAndSensors) {
    QJsonArray channels{
        QJsonObject{{"tag", "E1"}, {"on", 1}, {"ga", 32}, {"pg", 4}, {"length1", 30}, {"length2", 45}, {"lp", 1000}},
        QJsonObject{{"tag", "E2"}, {"on", 1}, {"ga", 1}, {"at", 1}, {"lp", 10000}},
        QJsonObject{{"tag", "H1"}, {"on", 1}, {"type", 25}, {"serial", 3051}, {"ga", 4}, {"lp", 10}},
        QJsonObject{{"tag", "E6"}, {"on", 0}, {"ga", 4}}};
    QJsonObject root = rootWith({entry("a", channels)});
    root["version"] = 10;
    root["surveyTechnique"] = 0; // MT for files before version 13
    read(root);
    LPFProxyModel filters;
    filters.setRangeFilter(1);
    // Gain 32 is not accepted and falls back to 16, "Very High", with one box telling the user.
    EXPECT_EQ(toInt(channel(0, "E1", ChannelSettingsItem::Gain)), gainRow(0, "Very High"));
    // Filter rows are looked up in the range-1 filter proxy: 1000 reads as item 3, 10000 as item 4
    // and 10 as item 1.
    EXPECT_EQ(toInt(channel(0, "E1", ChannelSettingsItem::LowPassFilter)), filters.getLPFItemRow(3));
    EXPECT_EQ(toInt(channel(0, "E2", ChannelSettingsItem::LowPassFilter)), filters.getLPFItemRow(4));
    // Gain 1 with "at" set reads as "Very Attenuated".
    EXPECT_EQ(toInt(channel(0, "E2", ChannelSettingsItem::Gain)), gainRow(0, "Very Attenuated"));
    EXPECT_EQ(toInt(channel(0, "H1", ChannelSettingsItem::LowPassFilter)), filters.getLPFItemRow(1));
    EXPECT_DOUBLE_EQ(channel(0, "E1", ChannelSettingsItem::Length1).toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(channel(0, "E1", ChannelSettingsItem::Length2).toDouble(), 45.0);
    EXPECT_DOUBLE_EQ(channel(0, "E1", ChannelSettingsItem::LineLength).toDouble(), 20.0); // MT: untouched
    // The file's sensor type 25 reads as type id 4, and H1's gain is looked up in group 1.
    EXPECT_EQ(toInt(channel(0, "H1", ChannelSettingsItem::SensorTypeId)), 4);
    EXPECT_EQ(toInt(channel(0, "H1", ChannelSettingsItem::SensorSerial)), 3051);
    EXPECT_EQ(toInt(channel(0, "H1", ChannelSettingsItem::Gain)), gainRow(1, "Normal"));
    // E6 is no channel of the tree: it must not land on E1.
    EXPECT_TRUE(channel(0, "E1", ChannelSettingsItem::Enabled).toBool());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, "Incompatible gain");
    EXPECT_EQ(boxes.boxes[0].text, "Gain x32 found when loading config file.\nDefaulting to gain x16.");
}

TEST_F(ConfigJsonFileIOTest, TechniqueSpecificChannelValues) {
    // TDEM: magnetic channels take the TDEM filter whatever the file says.
    QJsonObject tdem = rootWith({entry("a", QJsonArray{QJsonObject{{"tag", "H1"}, {"type", 14}, {"lp_ext", 1}}})});
    tdem["surveyTechnique"] = 3;
    read(tdem);
    LPFProxyModel tdemFilters;
    tdemFilters.setRangeFilter(5);
    // The file's lp_ext of 1 gives way to item 5 of the range-5 filter proxy.
    EXPECT_EQ(toInt(channel(0, "H1", ChannelSettingsItem::LowPassFilter)), tdemFilters.getLPFItemRow(5));

    // CSAMT: the dipole is the sum of its halves, so a save writes the same halves again.
    QJsonObject csamt = rootWith({entry("a", QJsonArray{QJsonObject{{"tag", "E1"}, {"length1", 40}, {"length2", 40}}})});
    csamt["surveyTechnique"] = 2;
    read(csamt);
    EXPECT_DOUBLE_EQ(channel(0, "E1", ChannelSettingsItem::LineLength).toDouble(), 80.0);
}

TEST_F(ConfigJsonFileIOTest, LayoutMetaAndTransmitterScheduleOfTheFirstEntry) {
    // A schedule header declaring two records, followed by two records at 8 Hz, base64-encoded
    // into "jexSched".
    txScheduleHeader_t header;
    header.fixed0 = 10;
    header.fixed1 = 2;
    header.recordCount = 2;
    txScheduleRecord_t record;
    record.frequency = 8.0f;
    const QByteArray blob = header.toBytes() + record.toBytes() + record.toBytes();
    QJsonObject first = entry("a");
    first["jexconfig"] = QJsonObject{{"version", 2}, {"jexSched", QString::fromLatin1(blob.toBase64())}};
    first["layout"] = QJsonObject{{"Layout_Type", 1}, {"Station_Name", "S1"}, {"Company_Name", "C"}};
    first["RTMT"] = QJsonObject{{"hi_freq", true}, {"low_freq", true}};
    QJsonObject second = entry("b");
    // The second entry's layout changes the station name to "S2", and its empty "jexSched" leaves
    // the first entry's schedule in place.
    second["layout"] = QJsonObject{{"Layout_Type", 1}, {"Station_Name", "S2"}};
    second["startTime"] = 1700000000;
    second["jexconfig"] = QJsonObject{{"version", 2}, {"jexSched", ""}};
    read(rootWith({first, second}));
    EXPECT_EQ(meta(ConfigMetaItem::StationName).toString(), "S2");
    EXPECT_EQ(toInt(meta(ConfigMetaItem::LayoutGeometry)), 1);
    // The RTMT flags go to recording row 0, and the missing "mid_freq" reads as false.
    EXPECT_TRUE(recording(0, ScheduleDataItem::RtmtHigh).toBool());
    EXPECT_FALSE(recording(0, ScheduleDataItem::RtmtMid).toBool());
    EXPECT_TRUE(recording(0, ScheduleDataItem::RtmtLow).toBool());
    EXPECT_EQ(meta(ConfigMetaItem::TxScheduleHeader).value<txScheduleHeader_t>(), header);
    EXPECT_EQ(meta(ConfigMetaItem::TxScheduleRecords).value<std::vector<txScheduleRecord_t>>().size(), 2u);
    // One enabled flag per decoded record, all set.
    EXPECT_EQ(meta(ConfigMetaItem::TxScheduleEnabled).value<QVector<bool>>(), QVector<bool>({true, true}));
}

TEST_F(ConfigJsonFileIOTest, DecimationObjectOfARecording) {
    read(rootWith({entry("a", {}, DecimationModel::DEC_2400_24K)}));
    QJsonObject written;
    // After the read, row 0's scheme writes back exactly the object that decimationOf builds.
    ASSERT_TRUE(reader.populateDecimationScheme(written, 0));
    QJsonObject expected = decimationOf(DecimationModel::DEC_2400_24K);
    EXPECT_EQ(written, expected);

    // A scheme the receiver and mode do not admit writes nothing.
    model.setData(model.getScheduledItemIndex(0, ScheduleDataItem::DecimationScheme),
                  static_cast<int>(DecimationModel::DEC_96000_96K));
    QJsonObject untouched{{"keep", 1}};
    // DEC_96000_96K is refused for this receiver, so false is returned and the object stays as it
    // was.
    EXPECT_FALSE(reader.populateDecimationScheme(untouched, 0));
    EXPECT_EQ(untouched, QJsonObject({{"keep", 1}}));
    // A row beyond the schedule also returns false.
    EXPECT_FALSE(reader.populateDecimationScheme(untouched, 7));
}
