/*
 * Reads a processing-metadata document of version below 3 into the record in one pass started by
 * the constructor. parseJson first builds a recording row for each of the "primary", "magnetic"
 * and "reference" documents, so later steps can read time zone, location and unique IDs from those
 * rows. It then fills the general fields and, only when some row exists, the per-component channel
 * records. Each channel record copies a ChannelInfo chosen by layout tag from the infos generated
 * for a recording and points at the matching child row of that recording. Ex and Ey use the
 * primary recording, Hx and Hy the magnetic one, and Rx and Ry the reference one.
 */
#include "procmeta/ProcmetaVer1Reader.h"

#include "common/ChannelInfo.h"
#include "common/ChannelProcessInfo.h"
#include "common/RecordingDataCol.h"
#include "procmeta/ProcmetaData.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"

#include <QDebug>
#include <QGeoCoordinate>
#include <QTimeZone>

namespace {

// A layout tag is used only when it is a non-empty string.
QString tagOf(const QJsonObject& layout, const char* key) {
    return layout.value(QLatin1String(key)).toString();
}

} // namespace

ProcmetaVer1Reader::ProcmetaVer1Reader(ProcmetaData& data, const QJsonObject& json) : ProcmetaReader(data) {
    // Called from this constructor, the virtual parseJson resolves to this class's override.
    parseJson(json);
}

QString ProcmetaVer1Reader::uniqueIdOfRecording(ProcessingComponents component) const {
    // Goes through recordingOf, so the ID is the one stored in the component's own row when it has
    // one.
    return recordingData(component, RecordingDataCol::UniqueID, Qt::DisplayRole).toString();
}

void ProcmetaVer1Reader::parseJson(const QJsonObject& json) {
    // A missing "version" reads 0 and passes; a rejected document leaves loadFailed at whatever it
    // held before.
    if (json.isEmpty() || json.value(QStringLiteral("version")).toInt() >= 3) {
        qWarning() << "Trying to load an invalid ProcMetaJson";
        return;
    }
    ProcmetaData& d = m_data;
    d.jsonObj = json;
    // fromLegacyFormat must be set before the recordings load, since each new row is built with
    // it.
    d.fromLegacyFormat = json.value(QStringLiteral("fromLegacyFormat")).toBool(false);

    const QJsonObject primary = json.value(QStringLiteral("primary")).toObject();
    const QJsonObject magnetic = json.value(QStringLiteral("magnetic")).toObject();
    const QJsonObject reference = json.value(QStringLiteral("reference")).toObject();
    // Ex and Ey share the primary document and so one row; Hx, Hy and Hz share the magnetic row,
    // and Rx and Ry the reference row.
    loadRecordingFromJson(Ex, primary);
    loadRecordingFromJson(Ey, primary);
    loadRecordingFromJson(Hx, magnetic);
    loadRecordingFromJson(Hy, magnetic);
    loadRecordingFromJson(Hz, magnetic);
    loadRecordingFromJson(Rx, reference);
    loadRecordingFromJson(Ry, reference);

    const bool haveRecordings = !d.recordingItems.isEmpty();
    if (haveRecordings) {
        // These values come from the Ex recording; if the primary document was empty,
        // recordingOf(Ex) falls back to the record's getRecItem.
        d.timeZone = recordingData(Ex, RecordingDataCol::Timezone, Qt::UserRole).value<QTimeZone>();
        d.location = recordingData(Ex, RecordingDataCol::Location, Qt::UserRole).value<QGeoCoordinate>();
        d.timeZoneName = recordingData(Ex, RecordingDataCol::Timezone, Qt::DisplayRole).toString();
    }
    d.isSupportedProcess = true;
    // loadFailed is cleared even when no recording loaded, so such a record still counts as
    // loaded, with only its general fields.
    d.loadFailed = false;
    // General info must come before the channel records, which read processType, hzType and
    // hasRemote from it. It must also follow the time-zone read above, which its offset check
    // uses.
    parseGeneralInfoFromJson(json);

    // Channel records point into recording rows; without any row there is nothing to point at.
    if (!haveRecordings) {
        qWarning().noquote() << "No recording could be loaded from the processing metadata of site"
                             << d.processedSiteName << "{" + d.uuid + "}; it gets no channel records";
        return;
    }
    // Each map is keyed by channel tag, and parseChannelInfoFromJson picks entries from it by the
    // tags in "layout".
    const auto primaryInfos = RecDataItemIO::generateChannelInfos(recordingOf(Ex), QString());
    const auto magneticInfos = RecDataItemIO::generateChannelInfos(recordingOf(Hx), QString());
    const auto referenceInfos = RecDataItemIO::generateChannelInfos(recordingOf(Rx), QString());
    parseChannelInfoFromJson(json, primaryInfos, magneticInfos, referenceInfos);
}

void ProcmetaVer1Reader::parseGeneralInfoFromJson(const QJsonObject& json) {
    ProcmetaData& d = m_data;
    const QJsonObject layout = json.value(QStringLiteral("layout")).toObject();
    const QJsonObject calibration = json.value(QStringLiteral("calibration")).toObject();

    d.processedSiteName = json.value(QStringLiteral("processed_site_name")).toString();
    d.notes = json.value(QStringLiteral("notes")).toString();
    d.status = json.value(QStringLiteral("status")).toString();
    d.uuid = json.value(QStringLiteral("uuid")).toString();
    // Only the exact text "UTC" gives GPS time; anything else, including a missing key, means
    // local time.
    d.localTime = json.value(QStringLiteral("time_zone")).toString() == QLatin1String("UTC") ? 0 : 1;
    d.localTimeText = d.localTime == 0 ? QStringLiteral("GPS") : QStringLiteral("Local Time");
    parseProcessTimes(json);
    // Without the key, processDateTime keeps its earlier value.
    if (json.contains(QStringLiteral("processDateTime")))
        d.processDateTime = storedTime(json.value(QStringLiteral("processDateTime")));
    if (json.contains(QStringLiteral("processOrvantaVersion")))
        d.programVersion = json.value(QStringLiteral("processOrvantaVersion")).toString();
    d.timeZoneOffset = json.value(QStringLiteral("time_zone_offset")).toInt();
    // A stored offset of 0 skips the check. Otherwise it is compared with the site zone's offset
    // at the process start, e.g. a stored -25200 against a zone then at -21600; a mismatch only
    // warns and the stored offset is kept.
    if (d.timeZoneOffset != 0) {
        const int zoneOffset = d.timeZone.isValid() ? d.timeZone.offsetFromUtc(d.processStart) : 0;
        if (zoneOffset != d.timeZoneOffset)
            qWarning() << "Warning: Timezone offset miss matching primary site" << d.processedSiteName << zoneOffset
                       << d.timeZoneOffset;
    }
    d.hasRemote = json.value(QStringLiteral("hasRemote")).toBool();
    d.processType = json.value(QStringLiteral("process_type")).toInt();
    // Calibration counts as used only for process types 0 and 1.
    d.calibrationUsed = d.processType == 0 || d.processType == 1;
    parseCombFilterInfo(json);
    parseReferenceInfo(QStringLiteral("reference_type"), json);
    parseRobustInfo(json);
    d.exScalSerial = calibration.value(QStringLiteral("Ex_scal_serial")).toInt();
    d.eyScalSerial = calibration.value(QStringLiteral("Ey_scal_serial")).toInt();
    d.timeElapsed = qint64(qint32(json.value(QStringLiteral("time_elapsed")).toInt()));
    d.version = json.value(QStringLiteral("version")).toInt();

    // An explicit "HzType" wins over any inference from the layout.
    if (json.contains(QStringLiteral("HzType"))) {
        d.hzType = HzType(quint8(json.value(QStringLiteral("HzType")).toInt()));
    } else if (layout.contains(QStringLiteral("Hz")) &&
               layout.value(QStringLiteral("Hz")) != layout.value(QStringLiteral("Hy")) &&
               !d.recordingItems.isEmpty()) {
        // Hz counts as present when its tag differs from Hy's. When Ex and Hx resolve to the same
        // recording ID, Hz was recorded on the primary station, otherwise on the magnetic one; the
        // IDs come from the rows loaded in parseJson.
        d.hzType = uniqueIdOfRecording(Ex) == uniqueIdOfRecording(Hx) ? HZ_PRIMARY_STATION : HZ_MAGNETIC_STATION;
    } else {
        d.hzType = HZ_NONE;
    }
}

// The dynamic_cast gives a null channelItem when the tag names no child or a child of another
// kind.
void ProcmetaVer1Reader::setChanItem(ChannelProcessInfo& info, RecordingDataItem* recording, const QString& tag) {
    if (recording)
        info.channelItem = dynamic_cast<ChannelDataItem*>(recording->childByName(tag));
}

void ProcmetaVer1Reader::parseChannelInfoFromJson(const QJsonObject& json,
                                                  const QMap<QString, ChannelInfo>& primaryInfos,
                                                  const QMap<QString, ChannelInfo>& magneticInfos,
                                                  const QMap<QString, ChannelInfo>& referenceInfos) {
    ProcmetaData& d = m_data;
    const QJsonObject layout = json.value(QStringLiteral("layout")).toObject();
    const QJsonObject calibration = json.value(QStringLiteral("calibration")).toObject();
    // A missing calibration key gives an empty file name.
    auto cal = [&calibration](const char* key) { return calibration.value(QLatin1String(key)).toString(); };
    // Points info at the child row named by its tag in the recording of `from`, which can differ
    // from the component being filled: Hz on the primary station takes Ex's row.
    auto takeRow = [this](ChannelProcessInfo& info, ProcessingComponents from) {
        setChanItem(info, recordingOf(from), info.channelInfo.tag);
    };

    // One value is reused for Ex and Ey, so both share azimuth, recording ID and receiver
    // calibration; the fields set per iteration are overwritten before each insert.
    ChannelProcessInfo electric;
    electric.azimuth = layout.value(QStringLiteral("e_azimuth")).toDouble();
    electric.recordingId = uniqueIdOfRecording(Ex);
    electric.receiverCalFile = cal("pri_rxcal");
    const struct {
        ProcessingComponents component;
        const char* key;
        const char* scal;
    } electrics[] = {{Ex, "Ex", "Ex_scal"}, {Ey, "Ey", "Ey_scal"}};
    for (const auto& e : electrics) {
        const QString tag = tagOf(layout, e.key);
        // A component without a layout tag gets no channel record.
        if (tag.isEmpty())
            continue;
        electric.sensorCalFile = cal(e.scal);
        electric.channelInfo = primaryInfos.value(tag);
        // Process type 2 fixes the dipole at 100; otherwise it is the sum of both electrode
        // distances, e.g. 45 plus 55 gives 100.
        electric.dipoleLength = d.processType == 2 ? 100.0
                                                   : electric.channelInfo.dipoleLengthPositive +
                                                         electric.channelInfo.dipoleLengthNegative;
        // channelItem is cleared so that a failed child lookup does not keep the row found for the
        // previous component.
        electric.channelItem = nullptr;
        takeRow(electric, Ex);
        d.channels.insert(e.component, electric);
    }

    ChannelProcessInfo mag;
    mag.azimuth = layout.value(QStringLiteral("h_azimuth")).toDouble();
    mag.recordingId = uniqueIdOfRecording(Hx);
    mag.receiverCalFile = cal("mag_rxcal");
    const struct {
        ProcessingComponents component;
        const char* key;
        const char* scal;
    } magnetics[] = {{Hx, "Hx", "Hx_scal"}, {Hy, "Hy", "Hy_scal"}};
    for (const auto& m : magnetics) {
        const QString tag = tagOf(layout, m.key);
        if (tag.isEmpty())
            continue;
        mag.sensorCalFile = cal(m.scal);
        mag.channelInfo = magneticInfos.value(tag);
        mag.channelItem = nullptr;
        takeRow(mag, Hx);
        d.channels.insert(m.component, mag);
    }

    const QString hzTag = tagOf(layout, "Hz");
    // Process types 1 and 3 take Hz from the magnetic recording by tag alone, whatever the hzType.
    if (d.processType == 1 || d.processType == 3) {
        if (!hzTag.isEmpty()) {
            mag.sensorCalFile = cal("Hz_scal");
            mag.channelInfo = magneticInfos.value(hzTag);
            mag.channelItem = nullptr;
            takeRow(mag, Hx);
            d.channels.insert(Hz, mag);
        }
    } else if (d.hzType != HZ_NONE) {
        mag.sensorCalFile = cal("Hz_scal");
        // The branch follows the document's own "HzType" key, read again here, not the hzType that
        // parseGeneralInfoFromJson may have inferred from the layout; a missing key reads 0.
        const int documentHzType = quint8(json.value(QStringLiteral("HzType")).toInt());
        if (documentHzType == HZ_PRIMARY_STATION) {
            // Hz on the primary station takes the primary recording's ID, receiver calibration and
            // channel info; `mag` is not used after this insert, so the overwrite does not reach
            // Hx or Hy.
            if (primaryInfos.contains(hzTag)) {
                mag.recordingId = uniqueIdOfRecording(Ex);
                mag.receiverCalFile = cal("pri_rxcal");
                mag.channelInfo = primaryInfos.value(hzTag);
                mag.channelItem = nullptr;
                takeRow(mag, Ex);
                d.channels.insert(Hz, mag);
            }
        } else if (magneticInfos.contains(hzTag)) {
            // Any other document HzType looks the tag up in the magnetic infos; an unknown tag
            // adds no Hz record.
            mag.channelInfo = magneticInfos.value(hzTag);
            mag.channelItem = nullptr;
            takeRow(mag, Hx);
            d.channels.insert(Hz, mag);
        }
    }

    // Reference channel records exist only for a site with a remote.
    if (!d.hasRemote)
        return;
    ChannelProcessInfo ref;
    ref.azimuth = layout.value(QStringLiteral("r_azimuth")).toDouble();
    ref.recordingId = uniqueIdOfRecording(Rx);
    ref.receiverCalFile = cal("ref_rxcal");
    // Rx and Ry share azimuth, recording ID and receiver calibration; only the sensor calibration
    // and channel info differ.
    ref.sensorCalFile = cal("Rx_scal");
    const QString rxTag = tagOf(layout, "Rx");
    if (!rxTag.isEmpty()) {
        ref.channelInfo = referenceInfos.value(rxTag);
        takeRow(ref, Rx);
        d.channels.insert(Rx, ref);
    }
    const QString ryTag = tagOf(layout, "Ry");
    if (!ryTag.isEmpty()) {
        ref.sensorCalFile = cal("Ry_scal");
        ref.channelInfo = referenceInfos.value(ryTag);
        ref.channelItem = nullptr;
        takeRow(ref, Rx);
        d.channels.insert(Ry, ref);
    }
}
