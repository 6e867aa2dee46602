/*
 * Loads a stored processing metadata document into a ProcmetaData record. parseJson copies the
 * scalar fields, then walks the channel list. Each entry becomes a channel record whose hardware
 * details come from the recording embedded under its rec_id. The first entry naming a recording
 * creates that recording's row; later entries share it, and its child rows are matched to channels
 * by tag. Time zone and location are read last from the rows, and the two parseChannelInfo
 * overloads decode a recording's channel configuration.
 */
#include "procmeta/MetadataReader.h"

#include "common/ChannelDataCols.h"
#include "common/ChannelInfo.h"
#include "common/RecordingDataCol.h"
#include "procmeta/ProcmetaData.h"
#include "receiverconfig/DecimationInterpreter.h"
#include "recmeta/RecmetaJson.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/DecimationLevel.h"

#include <QDebug>
#include <QGeoCoordinate>
#include <QJsonArray>
#include <QTimeZone>

MetadataReader::MetadataReader(ProcmetaData& data, const QJsonObject& document) : ProcmetaReader(data) {
    // The record is filled during construction, so it is ready once the reader exists.
    parseJson(document);
}

void MetadataReader::parseJson(const QJsonObject& document) {
    ProcmetaData& d = m_data;
    d.jsonObj = document;
    d.loadFailed = false;
    d.fromLegacyFormat = false;
    // The stored number is cut to 8 bits before it becomes an HzType.
    d.hzType = HzType(quint8(document.value(QStringLiteral("HzType")).toInt()));
    parseProcessTimes(document);
    d.processDateTime = storedTime(document.value(QStringLiteral("processDateTime")));
    d.programVersion = document.value(QStringLiteral("processOrvantaVersion")).toString();
    d.processedSiteName = document.value(QStringLiteral("processed_site_name")).toString();
    d.notes = document.value(QStringLiteral("notes")).toString();
    d.status = document.value(QStringLiteral("status")).toString();
    d.uuid = document.value(QStringLiteral("uuid")).toString();
    d.processType = document.value(QStringLiteral("process_type")).toInt();
    // Read through QVariant as a 64-bit count rather than with toInt.
    d.timeElapsed = document.value(QStringLiteral("time_elapsed")).toVariant().toLongLong();
    d.version = document.value(QStringLiteral("version")).toInt();
    d.calibrationUsed = document.value(QStringLiteral("calibration_used")).toBool();
    d.exScalSerial = document.value(QStringLiteral("Ex_scal_serial")).toInt();
    d.eyScalSerial = document.value(QStringLiteral("Ey_scal_serial")).toInt();
    d.hasRemote = document.value(QStringLiteral("hasRemote")).toBool();
    parseReferenceInfo(QStringLiteral("reference_type"), document);
    parseCombFilterInfo(document);

    const QJsonArray channelList = document.value(QStringLiteral("channels")).toArray();
    for (const QJsonValue& value : channelList) {
        const QJsonObject entry = value.toObject();
        // label_id is the component key the writer stored; rec_id and tag locate the channel's
        // recording and its entry there.
        const auto component = ProcessingComponents(entry.value(QStringLiteral("label_id")).toInt());
        const QString recordingId = entry.value(QStringLiteral("rec_id")).toString();
        const QString tag = entry.value(QStringLiteral("tag")).toString();

        ChannelProcessInfo info;
        info.recordingId = recordingId;
        info.sensorCalFile = entry.value(QStringLiteral("scal")).toString();
        info.receiverCalFile = entry.value(QStringLiteral("rxcal")).toString();
        info.azimuth = entry.value(QStringLiteral("azimuth")).toDouble();
        // A tag missing from the embedded recording yields a default ChannelInfo.
        info.channelInfo = parseChannelInfo(document, recordingId, tag);
        d.recordingIds.insert(component, recordingId);

        // Rows are keyed by the "rec_id" that names them, so every channel of one recording
        // finds the same row even when the embedded document's own ID reads differently.
        RecordingDataItem* row = d.recordingItems.value(recordingId, nullptr);
        if (!row) {
            const QJsonObject recording = document.value(recordingId).toObject();
            // With no embedded recording the channel keeps a null channelItem, and a later channel
            // of the same recording tries again and warns again.
            if (recording.isEmpty())
                qWarning().noquote() << "Recording" << recordingId << "of channel" << tag
                                     << "is not embedded in the processing metadata of site" << d.processedSiteName
                                     << "{" + d.uuid + "}";
            else
                row = addRecording(recordingId, newRecordingRow(recording, false), recording);
        }
        if (row) {
            // The row's child named by the tag; null when there is none or it is not a
            // ChannelDataItem.
            info.channelItem = dynamic_cast<ChannelDataItem*>(row->childByName(tag));
            if (info.channelItem &&
                info.channelItem->data(ChannelDataCols::ChanTypeCol, Qt::UserRole).toInt() == CHANNEL_TYPE_ELECTRIC)
                info.dipoleLength = d.processType == 2
                                        ? 100.0
                                        : info.channelItem->data(ChannelDataCols::ChanDipoleLength, Qt::UserRole).toDouble();
        }
        d.channels.insert(component, info);
    }

    // Skipped when no recording row was made, which leaves the time zone and location fields as
    // they were.
    if (!d.recordingItems.isEmpty()) {
        d.timeZone = recordingData(Ex, RecordingDataCol::Timezone, Qt::UserRole).value<QTimeZone>();
        d.location = recordingData(Ex, RecordingDataCol::Location, Qt::UserRole).value<QGeoCoordinate>();
        d.timeZoneName = recordingData(Ex, RecordingDataCol::Timezone, Qt::DisplayRole).toString();
    }
    // Anything other than the exact string UTC, a missing key included, means local time.
    d.localTime = document.value(QStringLiteral("time_zone")).toString() == QLatin1String("UTC") ? 0 : 1;
    d.localTimeText = d.localTime == 0 ? QStringLiteral("GPS") : QStringLiteral("Local Time");
    d.timeZoneOffset = document.value(QStringLiteral("time_zone_offset")).toInt();
    d.isSupportedProcess = true;
    d.loadFailed = false;
    // Set only for process types 1 and 3 with at least two distinct recording rows.
    d.multiRecording = (d.processType == 1 || d.processType == 3) && d.recordingItems.size() > 1;
}

ChannelInfo MetadataReader::parseChannelInfo(const QJsonObject& document, const QString& recordingId,
                                             const QString& tag) {
    const QJsonObject recording = document.value(recordingId).toObject();
    const QJsonArray chans =
        recording.value(QStringLiteral("chconfig")).toObject().value(QStringLiteral("chans")).toArray();
    // The position in chans becomes the channel's index; the first entry with a matching tag wins.
    for (int i = 0; i < chans.size(); ++i) {
        const QJsonObject channel = chans.at(i).toObject();
        if (RecmetaJson::asString(channel.value(QStringLiteral("tag"))) == tag)
            return parseChannelInfo(recording, channel, i);
    }
    return {};
}

ChannelInfo MetadataReader::parseChannelInfo(const QJsonObject& recording, const QJsonObject& channel, int index) {
    auto number = [&channel](const char* key) { return RecmetaJson::asDouble(channel.value(QLatin1String(key))); };
    auto text = [&channel](const char* key) { return RecmetaJson::asString(channel.value(QLatin1String(key))); };

    ChannelInfo info;
    info.tag = text("tag");
    info.on = number("on") > 0;
    // An at value of 0 means no attenuation (factor 1.0); any other value means 0.1.
    info.attenuation = number("at") == 0 ? 1.0 : 0.1;
    info.dcCode = uint16_t(RecmetaJson::asInt(channel.value(QStringLiteral("dc"))));
    info.preGain = number("pg");
    info.gain = RecmetaJson::asInt(channel.value(QStringLiteral("ga")));
    // Any ty other than E, a missing one included, makes the channel magnetic.
    info.channelType = text("ty") == QLatin1String("E") ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC;
    info.dipoleLengthPositive = number("length1");
    info.dipoleLengthNegative = number("length2");
    info.instrumentId = RecmetaJson::asString(recording.value(QStringLiteral("instid")));
    info.channelModel = text("hw");
    info.channelFirmware = text("fw");
    info.channelSerial = text("ser");
    // 10 is the range unless a magnetic sensor's table entry says 5 V.
    info.sensorRange = 10;
    if (info.channelType == CHANNEL_TYPE_MAGNETIC) {
        int type = RecmetaJson::asInt(channel.value(QStringLiteral("type")));
        // Out-of-range sensor types fall back to 0, so the sensorArray lookup below stays within
        // the table.
        if (type < 0 || type >= SENSOR_TYPE_COUNT)
            type = 0;
        info.sensorTypeIndex = type;
        info.sensorName = sensorTableName(type);
        info.sensorNameDetected = text("type_name_detected");
        info.sensorSerial = QString::number(RecmetaJson::asInt(channel.value(QStringLiteral("serial"))));
        if (sensorArray[type].signalRange == SIGNAL_RANGE_5V)
            info.sensorRange = 5;
    }
    info.sampleRate = number("sampleRate");
    info.saturatedFrames = number("frameSat");
    info.droppedFrames = number("frameDrop");

    const QJsonObject decimation = recording.value(QStringLiteral("decimation")).toObject();
    // A divider_id above 0 marks the recording as decimated. The digital range depends on that, on
    // the sample rate, and on the scheme given by the receiver model and the decimation block.
    const bool decimated = RecmetaJson::asInt(decimation.value(QStringLiteral("divider_id"))) > 0;
    const ReceiverTypes receiver =
        findReceiverType(RecmetaJson::asString(recording.value(QStringLiteral("receiver_model"))).toStdString());
    const DecimationInterpreter interpreter(receiver, decimation);
    info.digitalRange = getDigitalRange(decimated, info.sampleRate, interpreter.scheme);

    info.positiveResistance = number("pot_p");
    info.negativeResistance = number("pot_n");
    info.lowPass = number("lp");
    info.minSample = RecmetaJson::asInt(channel.value(QStringLiteral("min")));
    info.maxSample = RecmetaJson::asInt(channel.value(QStringLiteral("max")));
    // Needs dcCode, channel type, sensor range, pre-gain and attenuation, all set above, so it
    // must stay after them.
    info.dcLevel = getChanDC(info.dcCode, info.channelType, info.sensorRange, info.preGain, info.attenuation);
    info.polarityInverted = RecmetaJson::asBool(channel.value(QStringLiteral("polInv")));
    info.index = index;
    return info;
}
