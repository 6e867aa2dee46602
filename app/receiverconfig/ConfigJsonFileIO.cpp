#include "receiverconfig/ConfigJsonFileIO.h"

#include "common/WriterFile.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/DecimationInterpreter.h"
#include "receiverconfig/DecimationModel.h"
#include "receiverconfig/DecimationProxyModel.h"
#include "receiverconfig/FreqSchedReader.h"
#include "receiverconfig/GainProxyModel.h"
#include "receiverconfig/LPFProxyModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"
#include "receiverconfig/TimezoneList.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include "calibration/SensorModel.h"

#include "core/MessageBoxPresenter.h"
#include "plots/TrayMessageHook.h"
#include "core/VtExceptionHandler.h"

#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/base/TransmitterTypes.h"
#include "vtlib/base/VtException.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMessageBox>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <QSettings>
#include <QSharedPointer>
#include <QStorageInfo>

#include <cmath>
#include <string>
#include <vector>

namespace {
const char* const kSource = "receiverconfig/ConfigJsonFileIO";

QString tr(const char* text) {
    return QCoreApplication::translate("ConfigJsonFileIO", text);
}

// Secrets are never read; the user is told once per secret found.
void showNotLoaded(const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Data not loaded"), text, QMessageBox::Ok);
    VtExceptionHandler::presenter()->execBox(box);
}

bool holdsText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return !value.isNull() && !value.isUndefined() && !value.toString().isEmpty();
}

bool absentOrNull(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isUndefined() || value.isNull();
}

int wrapped(int value, int range) {
    while (value < 0)
        value += range;
    while (value >= range)
        value -= range;
    return value;
}

int field(const QStringList& fields, int index) {
    return index < fields.size() ? fields.at(index).toInt() : 0;
}

QStringList cronFields(const QJsonObject& entry, const QString& key) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return entry.value(key).toString().split(spaces, Qt::SkipEmptyParts);
}

int weekdayOf(const QString& text) {
    static const QStringList names{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const int named = names.indexOf(text);
    return named >= 0 ? named + 1 : text.toInt();
}
} // namespace

ConfigJsonFileIO::ConfigJsonFileIO(ConfigTreeModel* model) : model(model) {
    decimationFilter = new DecimationProxyModel();
    decimationFilter->setSourceModel(new DecimationModel(decimationFilter));
    volumeSpace = [](const QString& folder) {
        const QStorageInfo volume(folder);
        return VolumeSpace{volume.bytesTotal(), volume.bytesAvailable()};
    };
}

ConfigJsonFileIO::~ConfigJsonFileIO() {
    delete decimationFilter;
}

void ConfigJsonFileIO::throwInvalidFile(int line) const {
    throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_INVALID_DATA_FILE, path),
                      std::string(kSource) + ":" + std::to_string(line), VT_INVALID_DATA_FILE);
}

int ConfigJsonFileIO::utcOffset() const {
    return configValueToInt(model->data(model->getMetaIndex(ConfigMetaItem::UtcOffset)));
}

void ConfigJsonFileIO::readFromJSON(QString filePath) {
    if (!model)
        return;
    const QString nativePath = QDir::toNativeSeparators(filePath);
    QFile file(nativePath);
    if (!file.open(QIODevice::ReadOnly))
        throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_READING_FAILED, nativePath),
                          VT_LOCATION(kSource), VT_READING_FAILED);
    QByteArray bytes = file.readAll();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8());
    if (document.isNull())
        throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_INVALID_DATA_FILE, nativePath),
                          VT_LOCATION(kSource), VT_INVALID_DATA_FILE);
    rootObject = document.object();
    for (const char* key : {"config", "receiver", "schedule", "timezone", "surveyTechnique"})
        if (!rootObject.contains(QLatin1String(key)))
            throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_INVALID_DATA_FILE, nativePath),
                              VT_LOCATION(kSource), VT_INVALID_DATA_FILE);
    path = nativePath;
    gainX32Found = false;

    // A half-read configuration must never reach a receiver: keep a copy to put back.
    ConfigTreeModel before;
    before.saveOnDestroy = false;
    before.deepCopy(model);
    try {
        readConfigInfo();
        readSchedule();
    } catch (const VtException&) {
        model->deepCopy(&before);
        gainX32Found = false;
        emit model->dataChanged();
        throw;
    }
    generateWarnings();
}

void ConfigJsonFileIO::readConfigInfo() {
    version = rootObject.value("version").toInt();

    const QString receiver = rootObject.value("receiver").toString();
    bool known = false;
    for (int row = 0; row < RECEIVER_TYPE_COUNT && !known; ++row) {
        if (receiver == QString::fromLatin1(receiverArray[row].commercialName)) {
            model->setData(model->getReceiverIndex(ReceiverPanelItem::ReceiverType),
                           QVariant::fromValue(receiverArray[row].id));
            known = true;
        }
    }
    if (!known) {
        if (receiver == "KVR-6 Dualband" || receiver == "KVR-6 Broadband" || receiver == "KVR-6/6E")
            model->setData(model->getReceiverIndex(ReceiverPanelItem::ReceiverType),
                           QVariant::fromValue(RECEIVER_KVR6E));
        else if (receiver == "ZNL-6 Broadband" || receiver == "ZNL-6/6E")
            model->setData(model->getReceiverIndex(ReceiverPanelItem::ReceiverType),
                           QVariant::fromValue(RECEIVER_ZNL6E));
        else
            qWarning() << "invalid receiver name read from config.json";
    }

    const QString zone = rootObject.value("timezone").toString();
    const TimezoneList zones;
    int zoneIndex = zones.labels.indexOf(zone);
    if (zoneIndex < 0) {
        // The last entry that contains the text wins; none falls back to the system's zone.
        for (int k = 0; k < zones.labels.size(); ++k)
            if (zones.labels.at(k).contains(zone))
                zoneIndex = k;
    }
    if (zoneIndex < 0)
        zoneIndex = zones.defaultIndex;
    model->setData(model->getMetaIndex(ConfigMetaItem::TimeZoneName), zones.labels.value(zoneIndex));
    model->setData(model->getMetaIndex(ConfigMetaItem::UtcOffset), zones.getOffset(zoneIndex));

    if (receiver != "KVR-4N") {
        readNetwork(rootObject.value("network").toObject());
        readGNSSObject(rootObject.value("GNSS").toObject());
    }
    model->setData(model->getMetaIndex(ConfigMetaItem::PowerRecoveryEnabled),
                   rootObject.value("power_recovery_enabled").toBool());

    const QString schedule = rootObject.value("schedule").toString();
    ScheduleTypes scheduleType = NotSet;
    if (schedule == "No Schedule (button only)")
        scheduleType = NoSchedule;
    else if (schedule == "Auto")
        scheduleType = Auto;
    else if (schedule == "Single")
        scheduleType = Single;
    else if (schedule == "Daily")
        scheduleType = Daily;
    else if (schedule == "Weekly")
        scheduleType = Weekly;
    model->setData(model->getScheduleIndex(ScheduleTypeItem::ScheduleType), QVariant::fromValue(scheduleType));

    const int t = rootObject.value("surveyTechnique").toInt();
    int technique = 0;
    if (version <= 12)
        technique = t == 1 ? int(SURVEY_TECHNIQUE_CSAMT) : t == 0 ? int(SURVEY_TECHNIQUE_MT) : 0;
    else if (version < 20)
        technique = t;
    else
        technique = t <= 0 || t > 31 ? 0 : 1 << (t - 1);
    if (technique == SURVEY_TECHNIQUE_TDEM) {
        readTDEMLayout();
        readTxLayout();
    } else if (technique == SURVEY_TECHNIQUE_CSAMT) {
        readCSAMTLayout();
        readTxLayout();
    }
    model->setData(model->getMetaIndex(ConfigMetaItem::SurveyTechnique),
                   QVariant::fromValue(static_cast<SurveyTechniques>(technique)));
}

void ConfigJsonFileIO::readNetwork(const QJsonObject& net) {
    const QString modeText = net.value("mode").toString();
    int mode = ConfigNetItem::Off;
    if (modeText == "static" || modeText == "dhcp") {
        const int ipMode = modeText == "static" ? ConfigNetItem::Static : ConfigNetItem::AutoDhcp;
        const bool dataShare = net.contains("ds_enabled") && net.value("ds_enabled").toBool();
        if (dataShare) {
            mode = ConfigNetItem::DataShare;
            if (holdsText(net, "password"))
                showNotLoaded(tr("For security reasons, the data share password has not been loaded."));
        } else if (absentOrNull(net, "rsync") && absentOrNull(net, "sftp") && absentOrNull(net, "mqtt")) {
            mode = ConfigNetItem::LiveTool;
        } else {
            mode = ipMode;
            QJsonObject transfer;
            if (net.contains("rsync")) {
                transfer = net.value("rsync").toObject();
                model->setData(model->getNetworkIndex(ConfigNetItem::FileTransferMethod), 0);
                const int limit = transfer.value("rsync_bandwidth_limit").toInt();
                model->setData(model->getNetworkIndex(ConfigNetItem::RsyncLimit), limit);
                model->setData(model->getNetworkIndex(ConfigNetItem::RsyncLimitEnabled), limit > 0);
            } else if (net.contains("sftp")) {
                transfer = net.value("sftp").toObject();
                model->setData(model->getNetworkIndex(ConfigNetItem::FileTransferMethod), 1);
            }
            if (!transfer.isEmpty()) {
                model->setData(model->getNetworkIndex(ConfigNetItem::FileTransferEnabled), true);
                model->setData(model->getNetworkIndex(ConfigNetItem::ServerUrl),
                               VeltropUtil::stripWhiteSpace(transfer.value("url").toString()));
                model->setData(model->getNetworkIndex(ConfigNetItem::UserName),
                               VeltropUtil::stripWhiteSpace(transfer.value("username").toString()));
                if (holdsText(transfer, "identity"))
                    showNotLoaded(tr("For security reasons, the SSH key has not been loaded."));
            }
            if (net.contains("mqtt")) {
                const QJsonObject mqtt = net.value("mqtt").toObject();
                model->setData(model->getNetworkIndex(ConfigNetItem::MqttEnabled), true);
                model->setData(model->getNetworkIndex(ConfigNetItem::MqttUrl),
                               VeltropUtil::stripWhiteSpace(mqtt.value("url").toString()));
                model->setData(model->getNetworkIndex(ConfigNetItem::MqttUserName),
                               VeltropUtil::stripWhiteSpace(mqtt.value("username").toString()));
                if (holdsText(mqtt, "pass"))
                    showNotLoaded(tr("For security reasons, the remote control server password has not been loaded."));
            }
        }
    }
    model->setData(model->getNetworkIndex(ConfigNetItem::Mode), mode);
    model->setData(model->getNetworkIndex(ConfigNetItem::IpAddress),
                   VeltropUtil::stripWhiteSpace(net.value("ipaddr").toString()));
    model->setData(model->getNetworkIndex(ConfigNetItem::NetMask),
                   VeltropUtil::stripWhiteSpace(net.value("netmask").toString()));
    model->setData(model->getNetworkIndex(ConfigNetItem::Gateway),
                   VeltropUtil::stripWhiteSpace(net.value("gateway").toString()));
    model->setData(model->getNetworkIndex(ConfigNetItem::NameServers), net.value("nameserver").toArray().toVariantList());
}

void ConfigJsonFileIO::readGNSSObject(const QJsonObject& gnss) {
    if (!gnss.contains("version") || gnss.value("version").toInt() != 1)
        return;
    const struct {
        const char* key;
        int column;
    } systems[] = {{"GPS", ConfigMetaItem::GnssGps},
                   {"QZSS", ConfigMetaItem::GnssQzss},
                   {"BeiDou", ConfigMetaItem::GnssBeiDou},
                   {"Galileo", ConfigMetaItem::GnssGalileo},
                   {"GLONASS", ConfigMetaItem::GnssGlonass}};
    for (const auto& system : systems)
        model->setData(model->getMetaIndex(system.column), gnss.value(QLatin1String(system.key)).toInt());
}

void ConfigJsonFileIO::readCSAMTLayout() {
    const int v = rootObject.value("version").toInt();
    QJsonObject layout;
    if (v < 17) {
        layout = rootObject.value("csamt_layout").toObject();
        model->setData(model->getMetaIndex(ConfigMetaItem::TxSensorSerial), layout.value("txSensorSerial").toInt());
    } else {
        const QJsonObject entry = rootObject.value("config").toArray().at(0).toObject();
        layout = entry.value("layout").toObject().value("csamt_layout").toObject();
        const QJsonObject recorder = entry.value("jexconfig").toObject();
        model->setData(model->getMetaIndex(ConfigMetaItem::TransmitterDriverType),
                       recorder.value("receiverID").toInt());
        model->setData(model->getMetaIndex(ConfigMetaItem::TxSensorSerial),
                       recorder.value("chanconfig").toArray().at(0).toObject().value("serial").toInt());
        model->setData(model->getMetaIndex(ConfigMetaItem::TransmitterSerial), layout.value("txSerial").toInt());
    }
    model->setData(model->getMetaIndex(ConfigMetaItem::PowerlineFilter), layout.value("powerline_filter").toInt());
    model->setData(model->getMetaIndex(ConfigMetaItem::TransmitterType), layout.value("txType").toInt());
}

void ConfigJsonFileIO::readTxLayout() {
    const QJsonObject layout =
        rootObject.value("config").toArray().at(0).toObject().value("layout").toObject();
    if (!layout.contains("tx_layout"))
        return;
    const QJsonObject tx = layout.value("tx_layout").toObject();
    // Read as numbers: a length such as 100.5 m is not an integer, and reading it as one gives 0.
    model->setData(model->getMetaIndex(ConfigMetaItem::TxLoopWidth), tx.value("tx_loop_width_m").toDouble());
    model->setData(model->getMetaIndex(ConfigMetaItem::TxLoopLength), tx.value("tx_loop_len_m").toDouble());
    model->setData(model->getMetaIndex(ConfigMetaItem::TxLoopTurns), tx.value("tx_loop_turns").toInt());
    model->setData(model->getMetaIndex(ConfigMetaItem::TxWireSize), tx.value("tx_wire_size").toString());
}

void ConfigJsonFileIO::readTDEMLayout() {
    const QJsonObject entry = rootObject.value("config").toArray().at(0).toObject();
    const QJsonObject layout = entry.value("layout").toObject();
    if (!layout.contains("tdem_layout"))
        return;
    const QJsonObject tdem = layout.value("tdem_layout").toObject();
    const QJsonObject recorder = entry.value("jexconfig").toObject();
    model->setData(model->getMetaIndex(ConfigMetaItem::PowerlineFilter), tdem.value("powerline_filter").toInt());
    model->setData(model->getMetaIndex(ConfigMetaItem::TransmitterSerial), tdem.value("txSerial").toInt());
    model->setData(model->getMetaIndex(ConfigMetaItem::TransmitterType), tdem.value("txType").toInt());
    model->setData(model->getMetaIndex(ConfigMetaItem::TxSensorSerial),
                   recorder.value("chanconfig").toArray().at(0).toObject().value("serial").toInt());
    model->setData(model->getMetaIndex(ConfigMetaItem::TransmitterDriverType), recorder.value("receiverID").toInt());
}

void ConfigJsonFileIO::generateWarnings() {
    QStringList warnings;
    if (gainX32Found)
        warnings << tr("Gain x32 found when loading config file.") + "\n" + tr("Defaulting to gain x16.");
    gainX32Found = false;
    if (warnings.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Incompatible gain"), warnings.join("\n"), QMessageBox::Ok);
    VtExceptionHandler::presenter()->execBox(box);
}

void ConfigJsonFileIO::readSchedule() {
    const QJsonArray entries = rootObject.value("config").toArray();
    QDateTime start;
    QDateTime stop;
    start.setTimeSpec(Qt::UTC);
    stop.setTimeSpec(Qt::UTC);
    if (entries.isEmpty())
        throwInvalidFile(__LINE__);
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        for (const char* key : {"chanconfig", "config_index", "decimation", "layout", "schedule_name"})
            if (!entry.contains(QLatin1String(key)))
                throwInvalidFile(__LINE__);
        int row = 0;
        if (i > 0) {
            initStartStopDateTimes(start, stop, entry);
            ConfigTreeItem* added =
                model->addScheduledItem(entry.value("schedule_name").toString(), start, stop, true, QModelIndex());
            // Entries need not be in start order: apply this entry to the recording it made.
            row = added->childNumber();
        }
        readEntry(entry, i, row);
    }
}

void ConfigJsonFileIO::readEntry(const QJsonObject& entry, int index, int row) {
    readLayout(entry.value("layout").toObject(), row);
    readRTMT(entry.value("RTMT").toObject(), row);
    populateChannels(entry.value("chanconfig").toArray(), row);

    const QJsonObject decimation = entry.value("decimation").toObject();
    const auto receiverType = static_cast<ReceiverTypes>(
        configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::ReceiverType))));
    const auto interpreter = QSharedPointer<DecimationInterpreter>::create(receiverType, decimation);
    const bool continuous = interpreter->getIsContinuousMode();
    const int rate = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::BaseSampleRate)));
    const RecordingMode mode = continuous ? RECORDING_MODE_CONTINUOUS : RECORDING_MODE_SPARSE;
    decimationFilter->setFilters(mode, rate, receiverType);
    decimationFilter->invalidate();
    const int schemeRow = decimationFilter->decSchemeExists(interpreter, rate);
    if (schemeRow == -1)
        throw VtException(tr("Unknown decimation scheme was detected in config.json. Aborting load.").toStdString(),
                          VT_LOCATION(kSource), VT_INVALID_DATA_FILE);
    model->setData(model->getScheduledItemIndex(row, ScheduleDataItem::Mode), static_cast<int>(mode));
    model->setData(model->getScheduledItemIndex(row, ScheduleDataItem::DecimationScheme),
                   decimationFilter->data(schemeRow, DecimationModel::Id).toInt());

    if (index == 0 && entry.contains("jexconfig"))
        readTxSchedule(entry.value("jexconfig").toObject());
}

void ConfigJsonFileIO::initStartStopDateTimes(QDateTime& start, QDateTime& stop, const QJsonObject& entry) {
    const int type = configValueToInt(model->data(model->getScheduleIndex(ScheduleTypeItem::ScheduleType)));
    switch (type) {
    case Auto:
    case Single: {
        const qint64 offset = utcOffset();
        // Wall-clock time of the zone, held as UTC, cut to whole minutes.
        auto wallClock = [offset](const QJsonValue& seconds) {
            QDateTime t = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds.toDouble()) + offset, Qt::UTC);
            t.setTime(QTime(t.time().hour(), t.time().minute()));
            return t;
        };
        start = wallClock(entry.value("startTime"));
        stop = wallClock(entry.value("stopTime"));
        break;
    }
    case Daily:
        start = QDateTime(referenceDate.isNull() ? QDate::currentDate() : referenceDate,
                          getTimeFromCronTab(cronFields(entry, "startTime_periodic")), Qt::UTC);
        stop = QDateTime(referenceDate.isNull() ? QDate::currentDate() : referenceDate,
                         getTimeFromCronTab(cronFields(entry, "stopTime_periodic")), Qt::UTC);
        break;
    case Weekly:
        setDateAndTime(start, "startTime_periodic", entry);
        setDateAndTime(stop, "stopTime_periodic", entry);
        break;
    default:
        qDebug() << "Unsupported schedule type selected";
        break;
    }
}

QTime ConfigJsonFileIO::getTimeFromCronTab(const QStringList& fields) {
    const int hour = wrapped(field(fields, 1), 24);
    const int minute = wrapped(field(fields, 0), 60);
    return QTime(hour, minute).addSecs(utcOffset());
}

void ConfigJsonFileIO::setDateAndTime(QDateTime& dateTime, const QString& key, const QJsonObject& entry) {
    const QStringList fields = cronFields(entry, key);
    const int hour = wrapped(field(fields, 1), 24);
    const int minute = wrapped(field(fields, 0), 60);
    const int day = weekdayOf(fields.value(4));
    const QDate today = referenceDate.isNull() ? QDate::currentDate() : referenceDate;
    const QDate date = today.addDays(day - today.dayOfWeek());
    dateTime = QDateTime(date, QTime(hour, minute), Qt::UTC).addSecs(utcOffset());
}

void ConfigJsonFileIO::readLayout(const QJsonObject& layout, int row) {
    if (!layout.contains("Layout_Type"))
        throwInvalidFile(__LINE__);
    model->setData(model->getMetaIndex(ConfigMetaItem::LayoutGeometry),
                   QVariant::fromValue(static_cast<LayoutGeometries>(layout.value("Layout_Type").toInt())));
    model->setData(model->getScheduledItemIndex(row, ScheduleDataItem::Notes), layout.value("Notes").toString());
    model->setData(model->getMetaIndex(ConfigMetaItem::OperatorName), layout.value("Operator").toString());
    model->setData(model->getMetaIndex(ConfigMetaItem::StationName), layout.value("Station_Name").toString());
    model->setData(model->getMetaIndex(ConfigMetaItem::SurveyName), layout.value("Survey_Name").toString());
    model->setData(model->getMetaIndex(ConfigMetaItem::CompanyName), layout.value("Company_Name").toString());
}

void ConfigJsonFileIO::readRTMT(const QJsonObject& rtmt, int row) {
    model->setData(model->getScheduledItemIndex(row, ScheduleDataItem::RtmtLow), rtmt.value("low_freq").toBool());
    model->setData(model->getScheduledItemIndex(row, ScheduleDataItem::RtmtMid), rtmt.value("mid_freq").toBool());
    model->setData(model->getScheduledItemIndex(row, ScheduleDataItem::RtmtHigh), rtmt.value("hi_freq").toBool());
}

void ConfigJsonFileIO::populateChannels(const QJsonArray& channels, int row) {
    GainProxyModel gains;
    const bool csamt = configValueToInt(model->data(model->getMetaIndex(ConfigMetaItem::SurveyTechnique))) ==
                       SURVEY_TECHNIQUE_CSAMT;
    const bool tdem = configValueToInt(model->data(model->getMetaIndex(ConfigMetaItem::SurveyTechnique))) ==
                      SURVEY_TECHNIQUE_TDEM;
    const int lpfRange = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::LpfRange)));
    for (const QJsonValue& value : channels) {
        const QJsonObject channel = value.toObject();
        if (!channel.contains("tag"))
            throwInvalidFile(__LINE__);
        const QString tag = channel.value("tag").toString();
        model->setData(model->getChannelSettingsIndex(row, tag, ChannelSettingsItem::Enabled),
                       channel.value("on").toInt() != 0);

        int gain = 0;
        if (!channel.contains("ga_ext")) {
            const int ga = channel.value("ga").toInt();
            if (ga == 4)
                gain = CHAN_GAIN_X4;
            else if (ga == 16 || ga == 32)
                gain = CHAN_GAIN_X16;
            if (ga == 32)
                gainX32Found = true;
        } else {
            gain = channel.value("ga_ext").toInt() - 1;
        }

        const int type = configValueToInt(model->getChannelData(row, tag, ChannelSettingsItem::Type));
        const bool magnetic = model->getChannelSettingsIndex(row, tag, 0).isValid() && type == CHANNEL_TYPE_MAGNETIC;
        bool attenuator = false;
        bool preamplifier = false;
        if (magnetic) {
            const int sensor = channel.value("type").toInt();
            const int supported = VeltropUtil::isSensorTypeIndexSupported(sensor) ? sensor : SENSOR_KCR140;
            gains.setGroupingFilter(static_cast<SensorType>(supported));
            model->setChannelData(row, tag, ChannelSettingsItem::SensorTypeId, supported);
            model->setChannelData(row, tag, ChannelSettingsItem::SensorSerial, channel.value("serial").toInt());
        } else {
            gains.setGroupingFilter(GAIN_GROUP_ELECTRIC);
            attenuator = channel.value("at").toInt() == 1;
            preamplifier = version > 13 ? channel.value("pg_ext").toInt() == 2 : channel.value("pg").toInt() == 4;
            const double length1 = channel.value("length1").toDouble();
            const double length2 = channel.value("length2").toDouble();
            model->setChannelData(row, tag, ChannelSettingsItem::Length1, length1);
            model->setChannelData(row, tag, ChannelSettingsItem::Length2, length2);
            // The writer halves the dipole length into the two lengths: restore it whole.
            if (csamt)
                model->setChannelData(row, tag, ChannelSettingsItem::LineLength, length1 + length2);
        }
        model->setChannelData(row, tag, ChannelSettingsItem::Gain,
                              gains.getGainIndex(static_cast<ChanGain>(gain), attenuator, preamplifier));

        int filterId = 0;
        if (version > 10) {
            filterId = channel.value("lp_ext").toInt();
        } else {
            const int lp = channel.value("lp").toInt();
            filterId = lp == 10 ? 1 : lp == 100 ? 2 : lp == 1000 ? 3 : 4;
        }
        LPFProxyModel filters;
        int filterRow = 0;
        if (magnetic && tdem) {
            filters.setRangeFilter(5);
            filterRow = filters.getLPFItemRow(5);
        } else {
            filters.setRangeFilter(lpfRange);
            filterRow = filters.getLPFItemRow(filterId);
        }
        model->setData(model->getChannelSettingsIndex(row, tag, ChannelSettingsItem::LowPassFilter), filterRow);
    }
}

void ConfigJsonFileIO::readTxSchedule(const QJsonObject& recorder) {
    const FreqSchedReader reader(recorder);
    model->setData(model->getMetaIndex(ConfigMetaItem::TxScheduleHeader), QVariant::fromValue(reader.header));
    model->setData(model->getMetaIndex(ConfigMetaItem::TxScheduleRecords), QVariant::fromValue(reader.records));
    model->setData(model->getMetaIndex(ConfigMetaItem::TxScheduleEnabled),
                   QVariant::fromValue(QVector<bool>(static_cast<int>(reader.records.size()), true)));
}

bool ConfigJsonFileIO::populateDecimationScheme(QJsonObject& decimation, int row) {
    const int rate = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::BaseSampleRate)));
    const int mode = configValueToInt(model->data(model->getScheduledItemIndex(row, ScheduleDataItem::Mode)));
    const auto receiverType = static_cast<ReceiverTypes>(
        configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::ReceiverType))));
    decimationFilter->setFilters(static_cast<RecordingMode>(mode), rate, receiverType);
    decimationFilter->invalidate();
    bool ok = false;
    const int id =
        configValueToInt(model->data(model->getScheduledItemIndex(row, ScheduleDataItem::DecimationScheme)), &ok);
    const int r = ok ? decimationFilter->getIdxOfDecId(static_cast<DecimationModel::DecimationId>(id)) : -1;
    if (r < 0)
        return false;
    auto value = [this, r](int column) { return decimationFilter->data(r, column).toInt(); };
    decimation["divider_id"] = value(DecimationModel::DividerId);
    decimation["interleave_lev0"] = value(DecimationModel::InterleaveLev0);
    decimation["interleave_lev1"] = value(DecimationModel::InterleaveLev1);
    decimation["version"] = 1;
    decimation["version_1"] = QJsonObject{{"period", value(DecimationModel::Period)},
                                          {"interleave_96k", value(DecimationModel::Interleave96k)},
                                          {"interleave_24k", value(DecimationModel::Interleave24k)},
                                          {"interleave_2400", value(DecimationModel::Interleave2400)},
                                          {"interleave_150", value(DecimationModel::Interleave150)},
                                          {"interleave_30", value(DecimationModel::Interleave30)},
                                          {"version", 1}};
    return true;
}

// ---- writing ----

int ConfigJsonFileIO::metaInt(int column) const {
    return configValueToInt(model->data(model->getMetaIndex(column)));
}

int ConfigJsonFileIO::receiverInt(int column) const {
    return configValueToInt(model->data(model->getReceiverIndex(column)));
}

namespace {
// Rows of the fixed tables; a type outside a table names nothing rather than reading past it.
QString txTypeName(int type) {
    return type >= 0 && type < TX_TYPE_COUNT ? QString::fromLatin1(txArray[type].name) : QStringLiteral("UNKNOWN");
}

int txCurrentSensor(int type) {
    const int sensor = type >= 0 && type < TX_TYPE_COUNT ? static_cast<int>(txArray[type].currentSensor) : 0;
    return sensor >= 0 && sensor < SENSOR_TYPE_COUNT ? sensor : 0;
}

QString recorderName(int type) {
    return type >= 0 && type < JEX_TYPE_COUNT ? QString::fromLatin1(jexArray[type].name) : QStringLiteral("UNKNOWN");
}

QVariant sensorValue(int type, int column) {
    if (type < 0 || type >= SENSOR_TYPE_COUNT)
        return QVariant();
    SensorModel sensors;
    return sensors.index(type, column).data();
}

// "mm hh * * *" (daily) or "mm hh * * d" with d 1 Monday .. 7 Sunday (weekly).
QString cronText(const QDateTime& utc, bool weekly) {
    const QString text = utc.toString(QStringLiteral("mm hh")) + QStringLiteral(" * * ");
    return weekly ? text + QString::number(utc.date().dayOfWeek()) : text + QLatin1Char('*');
}

void putLowPass(QJsonObject& channel, const LPFProxyModel& filters, int row) {
    const bool inside = row >= 0 && row < filters.rowCount();
    channel["lp"] = inside ? filters.index(row, LPFModel::Cutoff).data().toInt() : 0;
    channel["lp_ext"] = inside ? filters.index(row, LPFModel::FilterId).data().toInt() : 0;
}

struct GainChoice {
    int step = 0;
    bool attenuator = false;
    bool preamplifier = false;
};

GainChoice gainChoice(const GainProxyModel& gains, int row) {
    GainChoice choice;
    if (row < 0 || row >= gains.rowCount())
        return choice;
    choice.step = gains.index(row, GainModel::GainColumn).data().toInt();
    choice.attenuator = gains.index(row, GainModel::AttenuatorColumn).data().toBool();
    choice.preamplifier = gains.index(row, GainModel::PreamplifierColumn).data().toBool();
    return choice;
}
} // namespace

QJsonObject ConfigJsonFileIO::constructSchedule(int index) {
    const int type = configValueToInt(model->data(model->getScheduleIndex(ScheduleTypeItem::ScheduleType)));
    const int rows = model->rowCount(model->getScheduleIndex(0));
    // Entry 0 describes the first scheduled recording; without one it falls back to the default.
    const int row = index == 0 && type != NoSchedule && rows > 1 ? 1 : index;
    const int technique = metaInt(ConfigMetaItem::SurveyTechnique);
    auto recordingValue = [this, row](int column) { return model->data(model->getScheduledItemIndex(row, column)); };

    QJsonObject layout{{"Layout_Type", metaInt(ConfigMetaItem::LayoutGeometry)},
                       {"Survey_Name", model->data(model->getMetaIndex(ConfigMetaItem::SurveyName)).toString()},
                       {"Company_Name", model->data(model->getMetaIndex(ConfigMetaItem::CompanyName)).toString()},
                       {"Notes", recordingValue(ScheduleDataItem::Notes).toString()},
                       {"Station_Name", model->data(model->getMetaIndex(ConfigMetaItem::StationName)).toString()},
                       {"Operator", model->data(model->getMetaIndex(ConfigMetaItem::OperatorName)).toString()},
                       {"version", 6}};
    const int txType = metaInt(ConfigMetaItem::TransmitterType);
    auto transmitter = [&](int version) {
        return QJsonObject{{"powerline_filter", metaInt(ConfigMetaItem::PowerlineFilter)},
                           {"txType", txType},
                           {"txTypeName", txTypeName(txType)},
                           {"txSerial", metaInt(ConfigMetaItem::TransmitterSerial)},
                           {"version", version}};
    };
    if (technique == SURVEY_TECHNIQUE_TDEM) {
        layout["tdem_layout"] = transmitter(2);
        layout["tx_layout"] =
            QJsonObject{{"tx_loop_len_m", model->data(model->getMetaIndex(ConfigMetaItem::TxLoopLength)).toDouble()},
                        {"tx_loop_width_m", model->data(model->getMetaIndex(ConfigMetaItem::TxLoopWidth)).toDouble()},
                        {"tx_loop_turns", metaInt(ConfigMetaItem::TxLoopTurns)},
                        {"tx_wire_size", model->data(model->getMetaIndex(ConfigMetaItem::TxWireSize)).toString()},
                        {"version", 1}};
    } else if (technique == SURVEY_TECHNIQUE_CSAMT) {
        layout["csamt_layout"] = transmitter(4);
    }

    const bool noRtmt = receiverInt(ReceiverPanelItem::ReceiverType) == RECEIVER_KVR4N;
    const QJsonObject rtmt{{"low_freq", !noRtmt && recordingValue(ScheduleDataItem::RtmtLow).toBool()},
                           {"mid_freq", !noRtmt && recordingValue(ScheduleDataItem::RtmtMid).toBool()},
                           {"hi_freq", !noRtmt && recordingValue(ScheduleDataItem::RtmtHigh).toBool()}};

    QJsonArray channels;
    const int electric = receiverInt(ReceiverPanelItem::ElectricChannelCount);
    const int magnetic = receiverInt(ReceiverPanelItem::MagneticChannelCount);
    for (int i = 1; i <= electric; ++i)
        channels.append(constructElectricChannel(QStringLiteral("E%1").arg(i), row));
    for (int i = 1; i <= magnetic; ++i)
        channels.append(constructMagneticChannel(QStringLiteral("H%1").arg(i), row));

    QJsonObject decimation;
    if (!populateDecimationScheme(decimation, row))
        throw VtException(tr("The decimation scheme of recording \"%1\" is not available for this receiver and "
                             "recording mode. Choose another scheme before saving.")
                              .arg(recordingValue(ScheduleDataItem::Name).toString())
                              .toStdString(),
                          VT_LOCATION(kSource), VT_INVALID_DATA);

    const int geometry = metaInt(ConfigMetaItem::LayoutGeometry);
    QJsonObject calibration{{"type", "none"}, {"passes_requested", 0}};
    if (geometry == LAYOUT_SENSOR_CALIBRATION)
        calibration = QJsonObject{{"type", "sensor"}, {"passes_requested", 2}};
    else if (geometry == LAYOUT_RECEIVER_CALIBRATION)
        calibration = QJsonObject{{"type", "receiver"}, {"passes_requested", 1}};
    calibration["delete_timeseries"] = true;
    calibration["version"] = 1;

    QJsonObject entry{{"calibration", calibration},
                      {"decimation", decimation},
                      {"layout", layout},
                      {"chanconfig", channels},
                      {"RTMT", rtmt},
                      {"sensor_detect", true},
                      {"potres_detect", true},
                      {"config_index", index},
                      {"schedule_name", recordingValue(ScheduleDataItem::Name).toString()}};

    // The row holds the site's wall clock: read it as UTC-labelled so the computer's own
    // zone never enters, then shift by the site's offset.
    auto toUtc = [&](int column) {
        const QDateTime local = recordingValue(column).toDateTime();
        return QDateTime(local.date(), local.time(), Qt::UTC).addSecs(-utcOffset());
    };
    switch (type) {
    case Auto:
    case Single:
        entry["startTime"] = toUtc(ScheduleDataItem::Start).toSecsSinceEpoch();
        entry["stopTime"] = toUtc(ScheduleDataItem::Stop).toSecsSinceEpoch();
        break;
    case Daily:
    case Weekly:
        entry["startTime_periodic"] = cronText(toUtc(ScheduleDataItem::Start), type == Weekly);
        entry["stopTime_periodic"] = cronText(toUtc(ScheduleDataItem::Stop), type == Weekly);
        break;
    default:
        entry["startTime"] = 0;
        entry["stopTime"] = 0;
        break;
    }
    if (technique == SURVEY_TECHNIQUE_CSAMT || technique == SURVEY_TECHNIQUE_TDEM)
        entry["jexconfig"] = constructTxConfig();
    entry["version"] = 1;
    return entry;
}

QJsonObject ConfigJsonFileIO::constructElectricChannel(const QString& tag, int row) {
    QJsonObject channel{{"version", 2},
                        {"tag", tag},
                        {"on", model->getChannelData(row, tag, ChannelSettingsItem::Enabled).toBool() ? 1 : 0}};
    LPFProxyModel filters;
    filters.setRangeFilter(receiverInt(ReceiverPanelItem::LpfRange));
    putLowPass(channel, filters, configValueToInt(model->getChannelData(row, tag, ChannelSettingsItem::LowPassFilter)));

    if (metaInt(ConfigMetaItem::LayoutGeometry) == LAYOUT_SENSOR_CALIBRATION) {
        channel["ga"] = 1;
        channel["ga_ext"] = 1;
        channel["pg"] = 0;
        channel["pg_ext"] = 1;
        channel["at"] = 0;
    } else {
        GainProxyModel gains;
        gains.setGroupingFilter(GAIN_GROUP_ELECTRIC);
        const GainChoice gain =
            gainChoice(gains, configValueToInt(model->getChannelData(row, tag, ChannelSettingsItem::Gain)));
        channel["ga"] = VeltropUtil::getGainFromIdx(static_cast<ChanGain>(gain.step));
        channel["ga_ext"] = gain.step + 1;
        channel["pg"] = gain.preamplifier ? 4 : 1;
        channel["pg_ext"] = gain.preamplifier ? 2 : 1;
        channel["at"] = gain.attenuator ? 1 : 0;
    }
    if (metaInt(ConfigMetaItem::SurveyTechnique) == SURVEY_TECHNIQUE_CSAMT) {
        const double half = model->getChannelData(row, tag, ChannelSettingsItem::LineLength).toDouble() / 2.0;
        channel["length1"] = half;
        channel["length2"] = half;
    } else {
        channel["length1"] = model->getChannelData(row, tag, ChannelSettingsItem::Length1).toDouble();
        channel["length2"] = model->getChannelData(row, tag, ChannelSettingsItem::Length2).toDouble();
    }
    return channel;
}

QJsonObject ConfigJsonFileIO::constructMagneticChannel(const QString& tag, int row) {
    const int sensor = configValueToInt(model->getChannelData(row, tag, ChannelSettingsItem::SensorTypeId));
    QJsonObject channel{{"version", 1},
                        {"tag", tag},
                        {"on", model->getChannelData(row, tag, ChannelSettingsItem::Enabled).toBool() ? 1 : 0}};
    LPFProxyModel filters;
    filters.setRangeFilter(metaInt(ConfigMetaItem::SurveyTechnique) == SURVEY_TECHNIQUE_TDEM
                               ? 5
                               : receiverInt(ReceiverPanelItem::LpfRange));
    putLowPass(channel, filters, configValueToInt(model->getChannelData(row, tag, ChannelSettingsItem::LowPassFilter)));

    GainProxyModel gains;
    gains.setGroupingFilter(static_cast<SensorType>(sensor));
    const GainChoice gain = gainChoice(gains, configValueToInt(model->getChannelData(row, tag, ChannelSettingsItem::Gain)));
    channel["ga"] = VeltropUtil::getGainFromIdx(static_cast<ChanGain>(gain.step));
    channel["ga_ext"] = gain.step + 1;
    // A digitally communicating sensor reports its serial itself.
    const bool digital = configValueToInt(sensorValue(sensor, SensorModel::SensorCommsType)) == SENSOR_COMMS_DIGITAL;
    channel["serial"] = digital ? 0 : configValueToInt(model->getChannelData(row, tag, ChannelSettingsItem::SensorSerial));
    channel["type"] = sensor;
    channel["type_name"] = model->getChannelData(row, tag, ChannelSettingsItem::SensorName).toString();
    return channel;
}

QJsonObject ConfigJsonFileIO::constructTxConfig() {
    const int sensor = txCurrentSensor(metaInt(ConfigMetaItem::TransmitterType));
    const QString sensorName = sensor == 0 ? QStringLiteral("Unknown")
                                           : sensorValue(sensor, SensorModel::SensorCommercialName).toString();
    const QJsonObject current{{"tag", "C1"},
                              {"on", 1},
                              {"ga", 1},
                              {"ga_ext", 1},
                              {"lp", 10000},
                              {"lp_ext", 4},
                              {"serial", metaInt(ConfigMetaItem::TxSensorSerial)},
                              {"type", sensor},
                              {"type_name", sensorName},
                              {"version", 1}};
    const int recorder = metaInt(ConfigMetaItem::TransmitterDriverType);
    return QJsonObject{{"chanconfig", QJsonArray{current}},
                       {"receiverID", recorder},
                       {"receiver", recorderName(recorder)},
                       {"jexSched", QString::fromLatin1(constructJexSched().toBase64())},
                       {"version", 2}};
}

QByteArray ConfigJsonFileIO::constructJexSched() {
    const QVariant header = model->data(model->getMetaIndex(ConfigMetaItem::TxScheduleHeader));
    const QVariant records = model->data(model->getMetaIndex(ConfigMetaItem::TxScheduleRecords));
    const QVariant mask = model->data(model->getMetaIndex(ConfigMetaItem::TxScheduleEnabled));
    return constructJexSched(header.value<txScheduleHeader_t>(),
                             records.value<std::vector<txScheduleRecord_t>>(), mask.value<QVector<bool>>(),
                             receiverInt(ReceiverPanelItem::BaseSampleRate));
}

QByteArray ConfigJsonFileIO::constructJexSched(txScheduleHeader_t header,
                                               const std::vector<txScheduleRecord_t>& records,
                                               const QVector<bool>& mask, int samplingRate) {
    std::size_t enabled = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
        enabled += txScheduleRecordEnabled(mask, i) ? 1 : 0;
    // The count is one byte: 256 would wrap to 0 and the receiver would find no schedule.
    if (enabled > 255)
        throw VtException("The transmitter schedule has " + std::to_string(enabled) +
                              " enabled frequencies; a receiver accepts at most 255.",
                          VT_LOCATION(kSource), VT_INVALID_DATA);

    header.sampleRate = static_cast<uint32_t>(samplingRate);
    header.recordCount = static_cast<uint8_t>(enabled);
    QByteArray blob = header.toBytes();
    blob.reserve(txScheduleHeader_t::SIZE + static_cast<int>(enabled) * txScheduleRecord_t::SIZE);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (txScheduleRecordEnabled(mask, i))
            blob += records[i].toBytes();
    }
    return blob;
}


void ConfigJsonFileIO::saveNetworkConfig() {
    auto value = [this](int column) { return model->data(model->getNetworkIndex(column)); };
    // A kept secret is stored enciphered; one not kept is stored empty.
    auto secret = [&](int column, int keepColumn) {
        return value(keepColumn).toBool() ? VeltropUtil::orv_vt_encrypt(value(column).toString().toUtf8()) : QString();
    };
    QSettings settings;
    settings.beginGroup("network");
    settings.setValue("netMode", configValueToInt(value(ConfigNetItem::Mode)));
    settings.setValue("ipaddr", value(ConfigNetItem::IpAddress).toString());
    settings.setValue("netmask", value(ConfigNetItem::NetMask).toString());
    settings.setValue("gateway", value(ConfigNetItem::Gateway).toString());
    settings.setValue("savePassword", value(ConfigNetItem::KeepDataSharePassword).toBool());
    settings.setValue("password", secret(ConfigNetItem::DataSharePassword, ConfigNetItem::KeepDataSharePassword));
    settings.setValue("nameserver", value(ConfigNetItem::NameServers).toStringList());

    settings.beginGroup("fileTransfer");
    const bool transfer = value(ConfigNetItem::FileTransferEnabled).toBool();
    settings.setValue("enabled", transfer);
    if (transfer) {
        settings.setValue("method", configValueToInt(value(ConfigNetItem::FileTransferMethod)) == 0
                                        ? QStringLiteral("rsync")
                                        : QStringLiteral("sftp"));
        settings.setValue("url", value(ConfigNetItem::ServerUrl).toString());
        settings.setValue("username", value(ConfigNetItem::UserName).toString());
        settings.setValue("saveSshKey", value(ConfigNetItem::KeepSshKey).toBool());
        settings.setValue("sshKey", secret(ConfigNetItem::SshKey, ConfigNetItem::KeepSshKey));
        const bool limited = value(ConfigNetItem::RsyncLimitEnabled).toBool();
        settings.setValue("rsyncLimitEnabled", limited);
        if (limited)
            settings.setValue("rsyncLimitValue", configValueToInt(value(ConfigNetItem::RsyncLimit)));
    }
    settings.endGroup();

    settings.beginGroup("mqtt");
    const bool mqtt = value(ConfigNetItem::MqttEnabled).toBool();
    settings.setValue("enabled", mqtt);
    if (mqtt) {
        settings.setValue("url", value(ConfigNetItem::MqttUrl).toString());
        settings.setValue("mosquittoUsername", value(ConfigNetItem::MqttUserName).toString());
        settings.setValue("saveMosquittoPass", value(ConfigNetItem::KeepMqttPassword).toBool());
        settings.setValue("mosquittoPassword", secret(ConfigNetItem::MqttPassword, ConfigNetItem::KeepMqttPassword));
    }
    settings.endGroup();
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, settings.fileName()),
                          VT_LOCATION(kSource), VT_WRITING_FAILED);
    // Even enciphered, the secrets are nobody else's business.
    QFile::setPermissions(settings.fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

qint64 ConfigJsonFileIO::getBytesNeededForCal() {
    const int geometry = metaInt(ConfigMetaItem::LayoutGeometry);
    if (geometry != LAYOUT_SENSOR_CALIBRATION && geometry != LAYOUT_RECEIVER_CALIBRATION)
        return 0;
    const int type = receiverInt(ReceiverPanelItem::ReceiverType);
    if (type < 0 || type >= RECEIVER_TYPE_COUNT) {
        qWarning() << "No calibration space rule for receiver type" << type;
        return 0;
    }
    const ReceiverInfo_S& receiver = receiverArray[type];
    qint64 bytes = 0;
    if (geometry == LAYOUT_SENSOR_CALIBRATION)
        bytes = static_cast<qint64>(model->getTotalMagEnabled() + 1) * 95420416;
    else
        bytes = static_cast<qint64>(receiver.numEChannels + receiver.numHChannels) * 24248320;
    return receiver.baseSamplingRate == 96000 ? bytes * 4 : bytes;
}

bool ConfigJsonFileIO::enoughDiskSpaceForCalRec(const QString& folder, QString& message) {
    const qint64 needed = getBytesNeededForCal();
    if (needed <= 0)
        return true;
    const VolumeSpace space = volumeSpace(folder);
    const qint64 reserve = space.total / 16;
    if (needed + reserve < space.available)
        return true;
    const QString kind =
        metaInt(ConfigMetaItem::LayoutGeometry) == LAYOUT_RECEIVER_CALIBRATION ? tr("receiver") : tr("sensor");
    const double shortfall = static_cast<double>(needed + reserve - volumeSpace(folder).available) / 1e9;
    message = tr("Insufficient space available to perform a %1 calibration. Free up %2 GB of space or select a "
                 "different drive.")
                  .arg(kind)
                  .arg(shortfall, 0, 'f', 2);
    return false;
}

QJsonObject ConfigJsonFileIO::constructGNSSControl() {
    return QJsonObject{{"GPS", metaInt(ConfigMetaItem::GnssGps)},
                       {"QZSS", metaInt(ConfigMetaItem::GnssQzss)},
                       {"BeiDou", metaInt(ConfigMetaItem::GnssBeiDou)},
                       {"Galileo", metaInt(ConfigMetaItem::GnssGalileo)},
                       {"GLONASS", metaInt(ConfigMetaItem::GnssGlonass)},
                       {"version", 1}};
}

QJsonObject ConfigJsonFileIO::constructNetwork() {
    auto value = [this](int column) { return model->data(model->getNetworkIndex(column)); };
    auto stripped = [&](int column) { return VeltropUtil::stripWhiteSpace(value(column).toString()); };
    auto enciphered = [&](int column) {
        const QByteArray bytes = value(column).toString().toUtf8();
        return bytes.isEmpty() ? QString() : VeltropUtil::orv_vt_encrypt(bytes);
    };
    const int mode = configValueToInt(value(ConfigNetItem::Mode));
    QJsonObject net{{"version", 1},
                    {"ipaddr", stripped(ConfigNetItem::IpAddress)},
                    {"netmask", stripped(ConfigNetItem::NetMask)},
                    {"gateway", stripped(ConfigNetItem::Gateway)},
                    {"ds_enabled", mode == ConfigNetItem::DataShare},
                    // The receiver reads this one Base64-encoded only.
                    {"password", QString::fromLatin1(value(ConfigNetItem::DataSharePassword).toString().toUtf8().toBase64())},
                    {"nameserver", QJsonArray::fromStringList(value(ConfigNetItem::NameServers).toStringList())},
                    {"serve_dhcp", false},
                    {"serve_dhcp_start", ""},
                    {"serve_dhcp_end", ""}};
    switch (mode) {
    case ConfigNetItem::Off:
        net["mode"] = "off";
        break;
    case ConfigNetItem::AutoDhcp:
    case ConfigNetItem::LiveTool:
        net["mode"] = "dhcp";
        break;
    case ConfigNetItem::Static:
    case ConfigNetItem::DataShare:
        net["mode"] = "static";
        break;
    default:
        break;
    }
    if (mode != ConfigNetItem::AutoDhcp && mode != ConfigNetItem::Static)
        return net;
    if (value(ConfigNetItem::FileTransferEnabled).toBool()) {
        QJsonObject transfer{{"url", stripped(ConfigNetItem::ServerUrl)},
                             {"username", stripped(ConfigNetItem::UserName)},
                             {"identity", enciphered(ConfigNetItem::SshKey)},
                             {"version", 1}};
        const int method = configValueToInt(value(ConfigNetItem::FileTransferMethod));
        if (method == 1) {
            net["sftp"] = transfer;
        } else if (method == 0) {
            transfer["rsync_bandwidth_limit"] = value(ConfigNetItem::RsyncLimitEnabled).toBool()
                                                    ? configValueToInt(value(ConfigNetItem::RsyncLimit))
                                                    : 0;
            net["rsync"] = transfer;
        }
    }
    if (value(ConfigNetItem::MqttEnabled).toBool())
        net["mqtt"] = QJsonObject{{"url", stripped(ConfigNetItem::MqttUrl)},
                                  {"username", stripped(ConfigNetItem::MqttUserName)},
                                  {"pass", enciphered(ConfigNetItem::MqttPassword)},
                                  {"version", 1}};
    return net;
}

QJsonObject ConfigJsonFileIO::constructJSON() {
    const int technique = metaInt(ConfigMetaItem::SurveyTechnique);
    const int receiver = receiverInt(ReceiverPanelItem::ReceiverType);
    QJsonArray entries;
    const int rows = model->rowCount(model->getScheduleIndex(0));
    for (int i = 0; i < rows; ++i)
        entries.append(constructSchedule(i));

    QJsonObject root{{"config", entries}};
    if (receiver != RECEIVER_KVR4N)
        root["network"] = constructNetwork();

    bool ok = false;
    const int schedule = configValueToInt(model->data(model->getScheduleIndex(ScheduleTypeItem::ScheduleType)), &ok);
    static const char* const scheduleNames[] = {"NotSet", "No Schedule (button only)", "Auto", "Single", "Daily",
                                                "Weekly"};
    if (!ok)
        root["schedule"] = scheduleNames[1];
    else if (schedule >= NotSet && schedule <= Weekly)
        root["schedule"] = scheduleNames[schedule + 1];
    root["receiver"] = receiver >= 1 && receiver < RECEIVER_TYPE_COUNT
                           ? QString::fromLatin1(receiverArray[receiver].commercialName)
                           : QStringLiteral("Unknown");
    int surveyTechnique = 0;
    if (technique > 0) {
        while ((technique >> surveyTechnique) > 1)
            ++surveyTechnique;
        ++surveyTechnique;
    }
    root["surveyTechnique"] = surveyTechnique;
    root["GNSS"] = constructGNSSControl();
    root["power_recovery_enabled"] = model->data(model->getMetaIndex(ConfigMetaItem::PowerRecoveryEnabled)).toBool();
    root["timezone"] = model->data(model->getMetaIndex(ConfigMetaItem::TimeZoneName)).toString();
    root["timezone_offset"] = utcOffset();
    root["version"] = 20;
    root["orvanta_version"] = QCoreApplication::applicationVersion();
    return root;
}

bool ConfigJsonFileIO::writeToJSON() {
    if (!model)
        return false;
    for (;;) {
        const QString chosen = VtFileDialog::getSaveFileName(QStringLiteral("ConfigCreatorWindow"), nullptr,
                                                             tr("Select target location"), QStringLiteral("config.json"),
                                                             tr("Config file (*.json)"));
        if (chosen.isEmpty())
            return false;
        const QFileInfo target(chosen);
        // The name is checked before anything touches the chosen file.
        if (target.fileName() != QLatin1String("config.json")) {
            QMessageBox box(QMessageBox::Information, tr("Wrong file name"), tr("Filename must be 'config.json'"),
                            QMessageBox::Ok);
            VtExceptionHandler::presenter()->execBox(box);
            continue;
        }
        const QString folder = target.absolutePath();
        QFile probe(QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        if (!probe.open(QIODevice::WriteOnly))
            throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, QFileInfo(probe).absoluteFilePath()),
                              VT_LOCATION(kSource), VT_WRITING_FAILED);
        probe.close();
        probe.remove();

        const int geometry = metaInt(ConfigMetaItem::LayoutGeometry);
        if (geometry == LAYOUT_SENSOR_CALIBRATION || geometry == LAYOUT_RECEIVER_CALIBRATION) {
            QString message;
            if (!enoughDiskSpaceForCalRec(folder, message)) {
                QMessageBox box(QMessageBox::Critical, tr("Insufficient SD Card Memory"), message, QMessageBox::Ok);
                VtExceptionHandler::presenter()->execBox(box);
                continue;
            }
        }

        const QByteArray text = QJsonDocument(constructJSON()).toJson(QJsonDocument::Indented);
        const QString path = target.absoluteFilePath();
        WriterFile::save(path, text, VT_LOCATION(kSource).c_str());
        saveNetworkConfig();
        TrayMessageHook::push(tr("Configuration Saved"), QDir::toNativeSeparators(tr("File saved to %1").arg(path)));
        return true;
    }
}
