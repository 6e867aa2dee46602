// The checks run before a configuration is saved, on configuration models alone: the findings
// of a schedule, the remote-control and whitespace errors, which schedules are examined, and
// how the message is framed.
#include "configeditor/ConfigCreatorWindow.h"

#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"

#include <QMap>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>

namespace {

using W = ConfigCreatorWindow;
using Findings = QSet<W::ConfigurationErrorTypes>;

// A model with every channel of the receiver off; each case switches on what it needs.
struct CheckSetup {
    // As the case names below show, 1 is MT, 2 is CSAMT and 4 is TDEM.
    int technique = 1;
    int receiver = RECEIVER_KVR4M;
    // In the cases, 1 is the parallel layout.
    int layout = 0;
    // Every tag listed is switched on; for H tags the value also becomes the sensor type, while E
    // values are ignored.
    QMap<QString, int> on; // tag -> sensor type (magnetic) or 0 (electric)
    // Tag -> gain value, applied after the channels are switched.
    QMap<QString, int> gain;
    // Runs last, so it can change anything the fields above set.
    std::function<void(ConfigTreeModel&)> extra;
};

// Fills schedule row 0 (the first argument of setChannelData) in a fixed order: technique,
// receiver and layout first, then every listed channel off, then only the tags in s.on switched
// on.
void build(ConfigTreeModel& model, const CheckSetup& s) {
    model.saveOnDestroy = false;
    model.setData(model.getMetaIndex(ConfigMetaItem::SurveyTechnique), s.technique);
    model.setData(model.getReceiverIndex(ReceiverPanelItem::ReceiverType), s.receiver);
    model.setData(model.getMetaIndex(ConfigMetaItem::LayoutGeometry), s.layout);
    for (const char* tag : {"E1", "E2", "E3", "E4", "E5", "H1", "H2", "H3", "H4", "H5", "H6"})
        model.setChannelData(0, tag, ChannelSettingsItem::Enabled, false);
    for (auto it = s.on.begin(); it != s.on.end(); ++it) {
        model.setChannelData(0, it.key(), ChannelSettingsItem::Enabled, true);
        if (it.key().startsWith('H'))
            model.setChannelData(0, it.key(), ChannelSettingsItem::SensorTypeId, it.value());
    }
    for (auto it = s.gain.begin(); it != s.gain.end(); ++it)
        model.setChannelData(0, it.key(), ChannelSettingsItem::Gain, it.value());
    if (s.extra)
        s.extra(model);
}

// Sets one column of the network settings, such as mode, server or credentials.
void net(ConfigTreeModel& model, int column, const QVariant& value) {
    model.setData(model.getNetworkIndex(column), value);
}

TEST(ConfigChecks, FindingsOfOneSchedule) {
    struct Case {
        const char* name;
        CheckSetup setup;
        Findings expected;
    };
    const QMap<QString, int> mtFull{{"E1", 0}, {"E2", 0}, {"H1", 1}, {"H2", 1}, {"H3", 1}};
    // Static mode with file transfer on, a server and a user but no SSH key, which gives
    // FileTransferIncomplete.
    const auto fileTransfer = [](ConfigTreeModel& m) {
        net(m, ConfigNetItem::Mode, ConfigNetItem::Static);
        net(m, ConfigNetItem::FileTransferEnabled, true);
        net(m, ConfigNetItem::ServerUrl, "host");
        net(m, ConfigNetItem::UserName, "user");
    };
    // Each case's findings for schedule row 0. For example: two electric channels and one magnetic
    // channel give NotEnoughMagChannels, while the KVR-1M needs no magnetic channel; sensor types
    // 1 and 18 share no frequency band; sensor type 4 on H1 with gain 0 gives SensorType4LowGain,
    // while gain 1 on H2 gives no finding; TDEM on the ZT40 with no channel at all gives
    // NoChannelsEnabled.
    const std::vector<Case> cases = {
        {"complete MT", {1, RECEIVER_KVR4M, 0, mtFull, {}, {}}, {}},
        {"one magnetic channel", {1, RECEIVER_KVR4M, 0, {{"E1", 0}, {"E2", 0}, {"H1", 1}}, {}, {}}, {W::NotEnoughMagChannels}},
        {"sensors of different bands", {1, RECEIVER_KVR4M, 0, {{"E1", 0}, {"E2", 0}, {"H1", 1}, {"H2", 18}}, {}, {}},
         {W::NoCommonSensorFrequency}},
        {"one electric channel", {1, RECEIVER_KVR4M, 0, {{"E1", 0}, {"H1", 1}, {"H2", 1}}, {}, {}}, {W::NotEnoughElecChannels}},
        {"KVR-1M needs no magnetic channel", {1, RECEIVER_KVR1M, 0, {{"E1", 0}, {"E2", 0}}, {}, {}}, {}},
        {"parallel with one channel", {1, RECEIVER_KVR4M, 1, {{"H1", 1}}, {}, {}}, {W::NotEnoughParallelChannels}},
        {"parallel with two channels", {1, RECEIVER_KVR4M, 1, {{"H1", 1}, {"E1", 0}}, {}, {}}, {}},
        {"KCR-140 on low gain", {1, RECEIVER_KVR4M, 0, {{"E1", 0}, {"E2", 0}, {"H1", 4}, {"H2", 4}}, {{"H1", 0}, {"H2", 1}}, {}},
         {W::SensorType4LowGain}},
        {"KCR-170 on low gain", {1, RECEIVER_KVR4M, 0, {{"E1", 0}, {"E2", 0}, {"H1", 7}, {"H2", 7}}, {{"H2", 0}}, {}},
         {W::SensorType7LowGain}},
        {"nothing on", {4, RECEIVER_ZT40, 0, {}, {}, {}}, {W::NoChannelsEnabled}},
        {"CSAMT with two magnetic channels", {2, RECEIVER_KVR4M, 0, {{"E1", 0}, {"H1", 1}, {"H2", 1}}, {}, {}},
         {W::TooManyMagChannelsCsamt}},
        {"TDEM with an electric channel", {4, RECEIVER_ZT40, 0, {{"E1", 0}, {"H1", 18}}, {}, {}}, {W::ElecChannelsInTdem}},
        {"TDEM with another sensor", {4, RECEIVER_ZT40, 0, {{"H1", 18}, {"H2", 1}, {"H3", 4}}, {{"H3", 1}}, {}}, {W::UnsupportedTdemSensor}},
        {"file transfer without key", {1, RECEIVER_KVR4M, 0, mtFull, {}, fileTransfer}, {W::FileTransferIncomplete}},
        {"file transfer complete",
         {1, RECEIVER_KVR4M, 0, mtFull, {}, [fileTransfer](ConfigTreeModel& m) {
              // The same file-transfer settings plus an SSH key, which clears the finding.
              fileTransfer(m);
              net(m, ConfigNetItem::SshKey, "key");
          }},
         {}},
        {"data share without password",
         {1, RECEIVER_KVR4M, 0, mtFull, {}, [](ConfigTreeModel& m) { net(m, ConfigNetItem::Mode, ConfigNetItem::DataShare); }},
         {W::DataSharePasswordMissing}},
    };
    // A fresh model per case, so no setting carries over to the next case.
    for (const Case& c : cases) {
        ConfigTreeModel model;
        build(model, c.setup);
        EXPECT_EQ(W::checkChannelsForValidConfiguration(&model, 0), c.expected) << c.name;
    }
}

TEST(ConfigChecks, RemoteControlAndWhitespaceErrorsComeInTheirOrder) {
    // Five channels of sensor type 1, so no channel finding adds to the messages below.
    const QMap<QString, int> mtFull{{"E1", 0}, {"E2", 0}, {"H1", 1}, {"H2", 1}, {"H3", 1}};
    struct Case {
        const char* name;
        std::function<void(ConfigTreeModel&)> set;
        QString body;
    };
    // Sets mode AutoDhcp, turns remote control on, and sets its server URL, user name and
    // password.
    const auto mqtt = [](ConfigTreeModel& m, const char* url, const char* user, const char* password) {
        net(m, ConfigNetItem::Mode, ConfigNetItem::AutoDhcp);
        net(m, ConfigNetItem::MqttEnabled, true);
        net(m, ConfigNetItem::MqttUrl, url);
        net(m, ConfigNetItem::MqttUserName, user);
        net(m, ConfigNetItem::MqttPassword, password);
    };
    // Remote control that is on but has every field empty gives no message. Otherwise the missing
    // URL, user name and password are reported in that order, each case followed by the
    // 'Automatic' mode message.
    const std::vector<Case> cases = {
        {"empty remote control", [&](ConfigTreeModel& m) { mqtt(m, "", "", ""); }, ""},
        {"only a password", [&](ConfigTreeModel& m) { mqtt(m, "", "", "pw"); },
         "No URL entered for mosquito server control.\nNo username entered for mosquito server control.\n"
         "Valid configuration for remote control requires 'Automatic' mode to be enabled.\n"},
        {"only a user", [&](ConfigTreeModel& m) { mqtt(m, "host", "me", ""); },
         "No password entered for mosquito server control.\n"
         "Valid configuration for remote control requires 'Automatic' mode to be enabled.\n"},
        {"blank in a static address",
         [](ConfigTreeModel& m) {
             net(m, ConfigNetItem::Mode, ConfigNetItem::Static);
             net(m, ConfigNetItem::IpAddress, "10.0.0.2 ");
             net(m, ConfigNetItem::Gateway, "10.0.0.1");
         },
         "Whitespaces are not allowed in the IP address.\n"},
        {"blanks in server fields",
         [&](ConfigTreeModel& m) {
             mqtt(m, "a b", "c d", "e f");
             // With the mode Off and blanks in all three server fields, only the whitespace errors
             // are reported, in the order URL, user name, password.
             net(m, ConfigNetItem::Mode, ConfigNetItem::Off);
         },
         "Whitespaces are not allowed in the Mosquitto server URL.\n"
         "Whitespaces are not allowed in the Mosquitto server Username.\n"
         "Whitespaces are not allowed in the Mosquitto server password.\n"},
    };
    for (const Case& c : cases) {
        ConfigTreeModel model;
        build(model, CheckSetup{1, RECEIVER_KVR4M, 0, mtFull, {}, c.set});
        // The whole-configuration check frames the findings into a message and sets hasErrors.
        const ConfigCheckResult result = W::checkConfigurationForErrors(&model);
        if (c.body.isEmpty()) {
            EXPECT_TRUE(result.message.isEmpty()) << c.name << ": " << result.message.toStdString();
            EXPECT_FALSE(result.hasErrors) << c.name;
        } else {
            // Errors are framed by a header, a blank line, the body with one finding per line, a
            // blank line and "Cannot save configuration.".
            EXPECT_EQ(result.message, "Errors detected in this configuration:\n\n" + c.body + "\nCannot save configuration.")
                << c.name;
            EXPECT_TRUE(result.hasErrors) << c.name;
        }
    }
}

TEST(ConfigChecks, MessageNamesTheSchedulesAndAutomaticStartExaminesRowOneOnly) {
    // 40 characters, so the message shows the first 32 followed by "...".
    const QString longName = QString(40, QLatin1Char('x'));
    ConfigTreeModel model;
    // One magnetic channel gives NotEnoughMagChannels, a warning: hasErrors stays false and the
    // message asks whether to continue.
    build(model, CheckSetup{1, RECEIVER_KVR4M, 0, {{"E1", 0}, {"E2", 0}, {"H1", 1}}, {}, {}});
    model.setData(model.getScheduleIndex(ScheduleTypeItem::ScheduleType), int(Single));
    model.addScheduledItem(longName, QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC),
                           QDateTime::fromSecsSinceEpoch(1900003600, Qt::UTC), true, model.getScheduledItemIndex(0, 0));
    const QString base = model.data(model.getScheduledItemIndex(0, ScheduleDataItem::Name)).toString();
    ConfigCheckResult result = W::checkConfigurationForErrors(&model);
    EXPECT_FALSE(result.hasErrors);
    const QString finding = W::errorText(W::NotEnoughMagChannels);
    // The warning names every examined schedule on its own line, then joins the findings, one per
    // schedule, with nothing between them.
    EXPECT_EQ(result.message, "There may be problems in the following schedules:\n" + base + "\n" + longName.left(32) +
                                  "...\n\n" + finding + finding + "\nContinue anyway?");

    // Automatic start: the base schedule is not examined, and a blocking finding is an error.
    model.setData(model.getScheduleIndex(ScheduleTypeItem::ScheduleType), int(Auto));
    for (const char* tag : {"E1", "E2", "H1"})
        model.setChannelData(1, tag, ChannelSettingsItem::Enabled, false);
    result = W::checkConfigurationForErrors(&model);
    EXPECT_TRUE(result.hasErrors);
    EXPECT_EQ(result.message, "Errors detected in the following schedules:\n" + longName.left(32) + "...\n\n" +
                                  W::errorText(W::NoChannelsEnabled) + "\nCannot save configuration.");

    // Without added schedules the message speaks of "this configuration" and names no schedule.
    ConfigTreeModel single;
    build(single, CheckSetup{1, RECEIVER_KVR4M, 0, {{"E1", 0}, {"E2", 0}, {"H1", 1}}, {}, {}});
    EXPECT_EQ(W::checkConfigurationForErrors(&single).message,
              "There may be problems in this configuration:\n\n" + finding + "\nContinue anyway?");
}

} // namespace
