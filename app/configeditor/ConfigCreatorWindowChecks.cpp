// Checks of a configuration before it is written for a receiver.
#include "configeditor/ConfigCreatorWindow.h"

#include "calibration/SensorProxyModel.h"
#include "common/ChanGain.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"

#include "vtlib/base/TransmitterTypes.h"
#include "vtlib/base/VtUtils.h"

#include <QRegularExpression>

#include <vector>

namespace {
// Names in the list of schedules with findings are cut to this many characters and get "..."
// appended, so a 40-character name shows as its first 32 characters plus the ellipsis.
constexpr int kMaxListedNameLength = 32;
}

// Each text ends in a newline because checkConfigurationForErrors concatenates them straight into
// one message, one finding per line. A value outside the cases falls through to an empty string,
// which adds nothing to the message but still counts as a finding there.
QString ConfigCreatorWindow::errorText(ConfigurationErrorTypes type) {
    switch (type) {
    case NotEnoughMagChannels: return tr("At least two magnetic channels will be required when processing.\n");
    case NoCommonSensorFrequency: return tr("At least two sensors need to acquire at the same frequency for processing.\n");
    case NotEnoughElecChannels: return tr("At least two electric channels will be required when processing.\n");
    case NotEnoughParallelChannels: return tr("At least two channels will be required for parallel processing.\n");
    case SensorType4LowGain: return tr("KCR-140 sensors operate optimally when using gain normal\n");
    case SensorType7LowGain: return tr("KCR-170 sensors operate optimally when using gain normal\n");
    case FileTransferIncomplete:
        return tr("The server URL, username, and SSH key must all be provided to enable RSync or SFTP file transfer.\n");
    case NoChannelsEnabled: return tr("No channels enabled.\n");
    case TooManyMagChannelsCsamt: return tr("Enabling more than one magnetic channel is not supported for CSAMT\n");
    case DataSharePasswordMissing: return tr("Data Share requires a password to be provided\n");
    case ElecChannelsInTdem: return tr("Electric channels should not be enabled for TDEM\n");
    case UnsupportedTdemSensor: return tr("Sensor type not supported for TDEM.\n");
    }
    return QString();
}

// Returns the findings for one schedule row. The network and receiver values are read from the
// shared model, not from the row, so they are found again for every row checked. Because the
// result is a set, a finding raised several times within a row, such as one per unsupported
// sensor, appears once.
QSet<ConfigCreatorWindow::ConfigurationErrorTypes> ConfigCreatorWindow::checkChannelsForValidConfiguration(
    ConfigTreeModel* model, int row) {
    // These helpers read one column of the meta, receiver and network items; meta and receiver
    // values are converted to int, while network values stay as variants because text, byte-array
    // and bool fields are read from them too.
    const auto meta = [model](int column) { return configValueToInt(model->data(model->getMetaIndex(column))); };
    const auto receiver = [model](int column) { return configValueToInt(model->data(model->getReceiverIndex(column))); };
    const auto net = [model](int column) { return model->data(model->getNetworkIndex(column)); };

    const int layout = meta(ConfigMetaItem::LayoutGeometry);
    const int receiverType = receiver(ReceiverPanelItem::ReceiverType);
    const int technique = meta(ConfigMetaItem::SurveyTechnique);
    const int m = receiver(ReceiverPanelItem::MagneticChannelCount);
    const int n = receiver(ReceiverPanelItem::ElectricChannelCount);
    const int mode = configValueToInt(net(ConfigNetItem::Mode));

    QSet<ConfigurationErrorTypes> found;
    // File transfer needs the server URL, user name and SSH key all non-empty, but only in the
    // DHCP or static network modes; in any other mode the transfer fields are not checked here.
    if ((mode == ConfigNetItem::AutoDhcp || mode == ConfigNetItem::Static) && net(ConfigNetItem::FileTransferEnabled).toBool() &&
        (net(ConfigNetItem::SshKey).toByteArray().isEmpty() || net(ConfigNetItem::ServerUrl).toString().isEmpty() ||
         net(ConfigNetItem::UserName).toByteArray().isEmpty()))
        found.insert(FileTransferIncomplete);
    if (mode == ConfigNetItem::DataShare && net(ConfigNetItem::DataSharePassword).toString().isEmpty())
        found.insert(DataSharePasswordMissing);

    // Only enabled magnetic channels are counted, and the sensor id of each is kept in sensors for
    // the TDEM and common-frequency checks further down.
    int magOn = 0;
    std::vector<int> sensors;
    for (int i = 1; i <= m; ++i) {
        const QString tag = QStringLiteral("H%1").arg(i);
        if (!model->getChannelData(row, tag, ChannelSettingsItem::Enabled).toBool())
            continue;
        ++magOn;
        const int sensor = configValueToInt(model->getChannelData(row, tag, ChannelSettingsItem::SensorTypeId));
        // The stored gain is a row in the gain list filtered for this channel's sensor type; the
        // value at that row is the actual gain.
        const int gainRow = configValueToInt(model->getChannelData(row, tag, ChannelSettingsItem::Gain));
        GainProxyModel gains;
        gains.setGroupingFilter(static_cast<SensorType>(sensor));
        bool ok = false;
        int gain = gains.index(gainRow, 0).data().toInt(&ok);
        // A missing row or a non-numeric value gives gain 0, which the next two tests treat as low
        // gain and warn about.
        if (!ok)
            gain = 0;
        if (sensor == SENSOR_KCR140 && gain == 0)
            found.insert(SensorType4LowGain);
        if (sensor == SENSOR_KCR170 && gain == 0)
            found.insert(SensorType7LowGain);
        sensors.push_back(sensor);
    }
    int elecOn = 0;
    for (int i = 1; i <= n; ++i)
        if (model->getChannelData(row, QStringLiteral("E%1").arg(i), ChannelSettingsItem::Enabled).toBool())
            ++elecOn;

    // With no channel enabled, the per-technique checks are skipped, but any network findings
    // already inserted are still returned.
    if (magOn + elecOn == 0) {
        found.insert(NoChannelsEnabled);
        return found;
    }
    if (technique == SURVEY_TECHNIQUE_TDEM) {
        if (elecOn > 0)
            found.insert(ElecChannelsInTdem);
        // Every enabled magnetic sensor other than the NTK3000 raises the same finding, so two
        // such sensors still give it once.
        for (int sensor : sensors)
            if (sensor != SENSOR_NTK3000)
                found.insert(UnsupportedTdemSensor);
    } else if (technique == SURVEY_TECHNIQUE_CSAMT) {
        // Two or more enabled magnetic channels are flagged for CSAMT unless the receiver is a
        // KVR1M.
        if (receiverType != RECEIVER_KVR1M && magOn >= 2)
            found.insert(TooManyMagChannelsCsamt);
    } else if (technique == SURVEY_TECHNIQUE_MT && layout == LAYOUT_PARALLEL) {
        // Zero channels returned earlier, so this catches exactly one enabled channel in parallel
        // layout.
        if (magOn + elecOn == 1)
            found.insert(NotEnoughParallelChannels);
    } else if (technique == SURVEY_TECHNIQUE_MT && layout == LAYOUT_ORTHOGONAL) {
        if (elecOn <= 1)
            found.insert(NotEnoughElecChannels);
        // A KVR1M receiver is exempt from both the magnetic count and the common-frequency tests.
        if (receiverType != RECEIVER_KVR1M) {
            if (magOn <= 1) {
                found.insert(NotEnoughMagChannels);
            } else {
                // The sensor catalogue and its proxy are built on the first call that reaches here
                // and reused by every later call.
                static SensorModel catalogue;
                static SensorProxyModel proxy(&catalogue);
                const auto limit = [](int sensor, int column) {
                    return proxy.dataAtSensorID(sensor, column, Qt::DisplayRole).toDouble();
                };
                // Pairs are compared until one pair has exactly equal low and high frequency
                // limits (tolerance 0.0). For sensors {A, B, A}, the pair at positions 0 and 2
                // matches, and the loops stop there. Since magOn is at least 2 here, sensors holds
                // at least two ids.
                bool common = false;
                for (std::size_t i = 0; i < sensors.size() && !common; ++i)
                    for (std::size_t j = i + 1; j < sensors.size() && !common; ++j)
                        common = isEqual(limit(sensors[i], SensorModel::SensorLowFreqRangeHz),
                                         limit(sensors[j], SensorModel::SensorLowFreqRangeHz), 0.0) &&
                                 isEqual(limit(sensors[i], SensorModel::SensorHighFreqRangeHz),
                                         limit(sensors[j], SensorModel::SensorHighFreqRangeHz), 0.0);
                if (!common)
                    found.insert(NoCommonSensorFrequency);
            }
        }
    }
    return found;
}

// Builds the text shown before saving, plus whether it blocks saving. An empty message means
// nothing was found, and the caller then saves without asking.
ConfigCheckResult ConfigCreatorWindow::checkConfigurationForErrors(ConfigTreeModel* model) {
    const auto net = [model](int column) { return model->data(model->getNetworkIndex(column)); };
    ConfigCheckResult result;
    int count = 0;
    QStringList names;
    // add appends one message, counts it and, when error is true, makes the result blocking; every
    // other finding only asks the user to confirm.
    const auto add = [&](const QString& text, bool error) {
        result.message += text;
        ++count;
        if (error)
            result.hasErrors = true;
    };

    const int mode = configValueToInt(net(ConfigNetItem::Mode));
    bool typeOk = false;
    int type = configValueToInt(model->data(model->getScheduleIndex(ScheduleTypeItem::ScheduleType)), &typeOk);
    // A schedule type that cannot be read as an int is treated as no schedule, which also fails
    // the Auto test below.
    if (!typeOk)
        type = NoSchedule;
    const bool mqtt = net(ConfigNetItem::MqttEnabled).toBool();
    const QString mqttUrl = net(ConfigNetItem::MqttUrl).toString();
    const QString mqttUser = net(ConfigNetItem::MqttUserName).toString();
    const QString mqttPassword = net(ConfigNetItem::MqttPassword).toString();

    // The remote-control checks run only when at least one of URL, user name and password is
    // filled in; with all three empty, enabling MQTT alone raises nothing here.
    if ((mode == ConfigNetItem::AutoDhcp || mode == ConfigNetItem::Static) && mqtt &&
        !(mqttUrl.isEmpty() && mqttUser.isEmpty() && mqttPassword.isEmpty())) {
        if (mqttUrl.isEmpty())
            add(tr("No URL entered for mosquito server control.\n"), true);
        if (!mqttPassword.isEmpty() && mqttUser.isEmpty())
            add(tr("No username entered for mosquito server control.\n"), true);
        if (!mqttUser.isEmpty() && mqttPassword.isEmpty())
            add(tr("No password entered for mosquito server control.\n"), true);
        if (type != Auto)
            add(tr("Valid configuration for remote control requires 'Automatic' mode to be enabled.\n"), true);
    }

    // The pattern is compiled once and matches any whitespace character anywhere in the value, not
    // only at the ends.
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    const auto blank = [&](int column, const QString& text) {
        if (net(column).toString().contains(whitespace))
            add(text, true);
    };
    if (mode == ConfigNetItem::Static) {
        blank(ConfigNetItem::IpAddress, tr("Whitespaces are not allowed in the IP address.\n"));
        blank(ConfigNetItem::NetMask, tr("Whitespaces are not allowed in the Network Mask.\n"));
        blank(ConfigNetItem::Gateway, tr("Whitespaces are not allowed in the Gateway.\n"));
    }
    if (net(ConfigNetItem::FileTransferEnabled).toBool()) {
        blank(ConfigNetItem::ServerUrl, tr("Whitespaces are not allowed in the Server URL.\n"));
        blank(ConfigNetItem::UserName, tr("Whitespaces are not allowed in the Username.\n"));
    }
    if (mqtt) {
        blank(ConfigNetItem::MqttUrl, tr("Whitespaces are not allowed in the Mosquitto server URL.\n"));
        blank(ConfigNetItem::MqttUserName, tr("Whitespaces are not allowed in the Mosquitto server Username.\n"));
        blank(ConfigNetItem::MqttPassword, tr("Whitespaces are not allowed in the Mosquitto server password.\n"));
    }

    // Auto checks only schedule row 1; other types check every row. With 3 rows, Auto gives rows
    // 1..1 and other types rows 0..2. With a single row under Auto, first is 1 and last is 0, so
    // no row is checked.
    const int rows = model->rowCount(model->getScheduleIndex(0));
    const int first = type == Auto ? 1 : 0;
    const int last = type == Auto ? qMin(1, rows - 1) : rows - 1;
    for (int row = first; row <= last; ++row) {
        const QSet<ConfigurationErrorTypes> found = checkChannelsForValidConfiguration(model, row);
        if (found.isEmpty())
            continue;
        QString name = model->data(model->getScheduledItemIndex(row, ScheduleDataItem::Name)).toString();
        if (name.size() > kMaxListedNameLength)
            name = name.left(kMaxListedNameLength) + QStringLiteral("...");
        names.append(name);
        // Of the channel findings, only these three block saving; the others are warnings the user
        // may save past.
        for (ConfigurationErrorTypes finding : found)
            add(errorText(finding), finding == FileTransferIncomplete || finding == NoChannelsEnabled ||
                                        finding == DataSharePasswordMissing);
    }

    if (count > 0) {
        // With one schedule row, the heading names no schedules. With more, it lists the names of
        // the rows that had findings, one per line.
        if (rows == 1)
            result.message.prepend(result.hasErrors ? tr("Errors detected in this configuration:\n\n")
                                                    : tr("There may be problems in this configuration:\n\n"));
        else
            result.message.prepend((result.hasErrors ? tr("Errors detected in the following schedules:\n")
                                                     : tr("There may be problems in the following schedules:\n")) +
                                   names.join(QLatin1Char('\n')) + QStringLiteral("\n\n"));
        result.message += result.hasErrors ? tr("\nCannot save configuration.") : tr("\nContinue anyway?");
    }
    return result;
}
