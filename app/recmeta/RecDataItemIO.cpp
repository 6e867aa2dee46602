/*
 * Moves a recording's metadata document between its JSON form and the columns of a
 * RecordingDataItem and its channel rows. Loading runs fixed steps that read columns set by
 * earlier steps, then appends one channel row per tag of the channel map and derives the
 * recording-level flags and magnetic source from those rows. Saving picks a writer by recording
 * type, which edits copies of the layout and channel sections of m_json, keeps keys it does not
 * write, puts them back and calls saveJsonToFile. A third constructor builds a document in memory
 * from the oldest processed site records, and fixStoptime may correct the stop time from the last
 * time-series file.
 */
#include "recmeta/RecDataItemIO.h"

#include "common/VtVersion.h"
#include "maps/GeonamesCity.h"
#include "common/ChannelInfo.h"
#include "receiverconfig/DecimationInterpreter.h"
#include "receiverconfig/FreqSchedReader.h"
#include "recmeta/GnssMetaData.h"
#include "recmeta/RecmetaJson.h"
#include "recmeta/RecordingGnssCol.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/base/TimeSeriesConstants.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/ChannelMap.h"
#include "vtlib/recording/DecimationLevel.h"
#include "vtlib/recording/RDK712RawTSReader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGeoCoordinate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

const QString kLayout = QStringLiteral("layout");
const QString kChconfig = QStringLiteral("chconfig");
const QString kChans = QStringLiteral("chans");
const QString kJexconfig = QStringLiteral("jexconfig");
const QString kChanconfig = QStringLiteral("chanconfig");
const QString kTag = QStringLiteral("tag");

// ci, put and val let each column enum serve as a tree column number, so load and save code names
// the same columns.
template <typename C>
int ci(C column) {
    return static_cast<int>(column);
}

template <typename C>
void put(RecordingTreeItem* item, C column, const QVariant& value) {
    item->setData(ci(column), value);
}

template <typename C>
QVariant val(const RecordingTreeItem* item, C column, int role = Qt::DisplayRole) {
    return item->data(ci(column), role);
}

// The JSON value as the rows keep it: text, double or bool; null and absent give nothing.
QVariant asIs(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    default:
        return value.toVariant();
    }
}

// Tells absent from null: an absent key yields the default, a key holding null yields an empty
// QVariant. E.g. no "E_Azimuth" gives 0, while "E_Azimuth": null gives nothing.
QVariant asIsOr(const QJsonObject& object, const QString& key, const QVariant& absent) {
    return object.contains(key) ? asIs(object.value(key)) : absent;
}

// No default: an absent key gives an empty QVariant, which overwrites the column instead of
// leaving it as it was.
QVariant field(const QJsonObject& object, const char* key) {
    return asIs(object.value(QLatin1String(key)));
}

QJsonObject objectAt(const QJsonObject& object, const QString& key) {
    return object.value(key).toObject();
}

QDateTime utc(quint32 seconds) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC);
}

// The sensor catalogue row of a type id; ids outside the catalogue read row 0 ("Unknown").
const SensorInfo_S& sensorRow(int type) {
    return sensorArray[(type < 0 || type >= SENSOR_TYPE_COUNT) ? 0 : type];
}

// Rounds half away from zero, e.g. 2.5 gives 3 and -2.5 gives -3; text that is not a number gives
// 0.
int nearestInt(const QVariant& value) {
    return static_cast<int>(std::lround(value.toDouble()));
}

bool hasValue(const QVariant& value) {
    return value.isValid() && !value.isNull();
}

bool isMagnetic(const RecordingTreeItem* channel) {
    return val(channel, CC::ChanTypeCol).toInt() == CHANNEL_TYPE_MAGNETIC;
}

} // namespace

// A folder document is never legacy, so its channel map is read from the document itself.
RecDataItemIO::RecDataItemIO(const QString& path, bool readOnly) : RecDataIO(path, readOnly), m_legacy(false) {}

// A legacy document is not upgraded, and its channel map comes from the receiver type instead of
// the document.
RecDataItemIO::RecDataItemIO(const QJsonObject& json, bool legacy) : RecDataIO(json, !legacy), m_legacy(legacy) {}

// Serial, an underscore, then the start in UTC as yyyy-MM-dd-HHmmss; parsePSiteV3 splits ids of
// this form at the first underscore.
QString RecDataItemIO::generateUniqueID(const QString& serial, quint32 startSeconds) {
    return serial + QLatin1Char('_') + utc(startSeconds).toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

// ---------------------------------------------------------------------------
// Loading

void RecDataItemIO::loadRecordingData(RecordingDataItem* item) {
    // The steps read each other's columns, so their order holds: loadInstrumentData sets RxType
    // and DecimationScheme, loadDurationData sets IsDecimated and StartDateTime, which the
    // time-zone offset and the channels' digital range read, and ChannelMapCol is set before the
    // loop below reads it.
    loadInstrumentData(item);
    loadDurationData(item);
    loadLayoutData(item);
    loadTimingData(item);
    loadMotherboardData(item);
    loadChannelMappingData(item);
    loadJexData(item);
    loadGNSSConstellationData(item);

    // A document newer than this program is shown read-only without probing the folder.
    put(item, RC::Writable, m_newerVersion ? false : isWritable());
    put(item, RC::FilePath, m_path);
    put(item, RC::Visible, true);
    // Reads IsDecimated and DecimationScheme set by the steps above.
    put(item, RC::TimeSeriesExtensions, QVariant::fromValue(getTimeSeriesExtensions(item)));
    put(item, RC::NeedsMagSource, false);
    put(item, RC::InProgress, m_inProgress);

    // Each tag of the channel map becomes one child row, in the map's tag order; the tag's map
    // index names its file folder.
    const QJsonArray chans = objectAt(m_json, kChconfig).value(kChans).toArray();
    const ChannelMap map = val(item, RC::ChannelMapCol, Qt::UserRole).value<ChannelMap>();
    bool magneticOn = false;
    for (const std::string& stdTag : map.getChannelTagList()) {
        const QString tag = QString::fromStdString(stdTag);
        auto* channel = new ChannelDataItem(tag, ChannelItem, item);
        item->appendChild(channel);
        const int index = map[stdTag];
        // Current tags take their settings from the first jexconfig chanconfig entry; "hw", "ser"
        // and "fw" come from the matching chans board only where that entry lacks them. E.g. an
        // entry holding only "ser" gets "hw" and "fw" from the board and keeps its own "ser".
        if (tag.startsWith(QLatin1Char('C'))) {
            const QJsonArray current = objectAt(m_json, kJexconfig).value(kChanconfig).toArray();
            QJsonObject entry = current.isEmpty() ? QJsonObject() : current.first().toObject();
            // The board recording the current is listed with the receiver's channels; its module
            // sets the delay the transmitter waveform is timed by.
            for (const QJsonValue& v : chans) {
                const QJsonObject board = v.toObject();
                if (RecmetaJson::asString(board.value(kTag)) != tag)
                    continue;
                for (const char* key : {"hw", "ser", "fw"})
                    if (!entry.contains(QLatin1String(key)) && board.contains(QLatin1String(key)))
                        entry.insert(QLatin1String(key), board.value(QLatin1String(key)));
                break;
            }
            loadChannelData(channel, entry, index);
        } else {
            QJsonObject entry;
            bool found = false;
            for (const QJsonValue& v : chans) {
                const QJsonObject candidate = v.toObject();
                if (RecmetaJson::asString(candidate.value(kTag)) == tag) {
                    entry = candidate;
                    found = true;
                    break;
                }
            }
            // A tag with no chans element keeps its row, marked as missing metadata, and is passed
            // over by the magnetic check below.
            if (!found) {
                put(channel, CC::ChanMetadataMissing, true);
                continue;
            }
            loadChannelData(channel, entry, index);
        }
        // magneticOn turns true once any loaded magnetic row is on, and then stays true.
        if (!magneticOn && isMagnetic(channel))
            magneticOn = val(channel, CC::ChanOn).toBool();
    }
    // A CSAMT recording with no magnetic channel on takes its magnetic field from another
    // recording.
    if (!magneticOn && val(item, RC::RecordingTypeCol).toInt() == REC_TYPE_CSAMT)
        put(item, RC::NeedsMagSource, true);

    loadCustomMembers(item);
    // Runs after the loop because it scans the child rows just appended and reads UniqueID.
    loadCsamtHSource(item);

    // Only decimated recordings lacking a true "stopTimeValidated" are checked; fixStoptime sets
    // that key only when it changes the stop and may write, so an unchanged stop is checked again
    // on every load.
    if (val(item, RC::IsDecimated).toBool() &&
        !RecmetaJson::asBool(m_json.value(QStringLiteral("stopTimeValidated"))))
        fixStoptime(item);
}

void RecDataItemIO::loadInstrumentData(RecordingDataItem* item) {
    put(item, RC::InstrumentID, field(m_json, "instid"));
    put(item, RC::SurveyTechniqueCol, getJsonSurveyTechnique());
    const ReceiverTypes rxType =
        findReceiverType(RecmetaJson::asString(m_json.value(QStringLiteral("receiver_model"))).toStdString());
    put(item, RC::RxType, static_cast<int>(rxType));
    put(item, RC::InstrumentVersion, field(m_json, "sw_version"));
    put(item, RC::MissingFrames, RecmetaJson::asInt(m_json.value(QStringLiteral("missingFrame"))));
    put(item, RC::GpsMin, field(m_json, "gps_min"));
    put(item, RC::GpsMax, field(m_json, "gps_max"));
    put(item, RC::TemperatureMin, field(m_json, "temperature_min"));
    put(item, RC::TemperatureMax, field(m_json, "temperature_max"));
    // The scheme is read per receiver type; getTimeSeriesExtensions and each channel's digital
    // range depend on it.
    const DecimationInterpreter interpreter(rxType, objectAt(m_json, QStringLiteral("decimation")));
    put(item, RC::DecimationScheme, QVariant::fromValue(interpreter.scheme));
    put(item, RC::LastExported, field(m_json, "last_exported"));
}

void RecDataItemIO::loadDurationData(RecordingDataItem* item) {
    // A missing key reads as 0; the value is cut to 32 bits.
    const quint32 start = static_cast<quint32>(m_json.value(QStringLiteral("start")).toVariant().toLongLong());
    const quint32 stop = static_cast<quint32>(m_json.value(QStringLiteral("stop")).toVariant().toLongLong());
    const VtVersion firmware(RecmetaJson::asString(m_json.value(QStringLiteral("sw_version"))));
    // Older firmware stamps its files one second early.
    const quint32 f = firmware < VtVersion(QStringLiteral("v1.67.0")) ? 1u : 0u;
    const quint32 s1 = start + f;
    quint32 d = 0;
    const QJsonObject decimation = objectAt(m_json, QStringLiteral("decimation"));
    // Reads RecordingTypeCol as the item holds it at this point; a divider_id of 0 or no
    // decimation section leaves IsDecimated unset.
    if (m_json.contains(QStringLiteral("decimation")) &&
        RecmetaJson::asInt(decimation.value(QStringLiteral("divider_id"))) > 0 &&
        val(item, RC::RecordingTypeCol).toInt() == REC_TYPE_MT) {
        // Decimated series of an MT recording start one second after the recorded start.
        put(item, RC::IsDecimated, true);
        d = 1;
    }
    // Worked example: start 1000, stop 4600, firmware older than v1.67.0 (f 1), decimated MT (d 1)
    // give recorded start 1000, corrected 1001, data start 1002, stop 4601 and duration 3599.
    const quint32 s2 = s1 + d;
    const quint32 e = stop + f;
    put(item, RC::StartTimeSecondsSinceEpoch, s2);
    put(item, RC::StopTimeSecondsSinceEpoch, e);
    put(item, RC::RecordedStartDateTime, utc(start));
    put(item, RC::CorrectedStartDateTime, utc(s1));
    put(item, RC::StartDateTime, utc(s2));
    put(item, RC::StopDateTime, utc(e));
    // A recording still in progress may carry stop 0: no wrap-around to 136 years.
    put(item, RC::Duration, e > s2 ? e - s2 : 0u);
    // The id uses the recorded start, before either correction.
    put(item, RC::UniqueID, generateUniqueID(RecmetaJson::asString(m_json.value(QStringLiteral("instid"))), start));
}

void RecDataItemIO::loadLayoutData(RecordingDataItem* item) {
    const QJsonObject layout = objectAt(m_json, kLayout);
    put(item, RC::StationName, field(layout, "Station_Name"));
    put(item, RC::SurveyName, field(layout, "Survey_Name"));
    put(item, RC::CompanyName, field(layout, "Company_Name"));
    put(item, RC::Operators, field(layout, "Operator"));
    put(item, RC::Notes, field(layout, "Notes"));
    put(item, RC::SiteStatus,
        static_cast<int>(getItemStatusFromName(RecmetaJson::asString(layout.value(QStringLiteral("status"))))));

    const double lat = RecmetaJson::asDouble(layout.value(QStringLiteral("lat")));
    const double lon = RecmetaJson::asDouble(layout.value(QStringLiteral("lon")));
    const double elev = RecmetaJson::asDouble(layout.value(QStringLiteral("elev")));
    put(item, RC::Location, QVariant::fromValue(QGeoCoordinate(lat, lon, elev)));
    put(item, RC::Country, field(layout, "country"));
    // The city list may not be loaded (or be empty); then there is no closest city.
    const GeonamesCity* cities = GeonamesCity::instance();
    if (cities->isLoaded() && !cities->cities().empty()) {
        // WGS84_Location takes x as longitude and y as latitude.
        WGS84_Location where;
        where.x = lon;
        where.y = lat;
        put(item, RC::ClosestCity, QVariant::fromValue(cities->getNearestCity(where)));
    }
    put(item, RC::LayoutType, field(layout, "Layout_Type"));
    put(item, RC::Declination, field(layout, "Declination"));

    // An empty identifier would give the system's own zone, not the recording's.
    const QByteArray zoneId = RecmetaJson::asString(layout.value(QStringLiteral("timezone"))).toLatin1();
    const QTimeZone zone = zoneId.isEmpty() ? QTimeZone() : QTimeZone(zoneId);
    QString suffix;
    // A zone equal to UTC offset 0 counts as no local time, like an unknown zone.
    if (zone.isValid() && zone != QTimeZone(0)) {
        put(item, RC::LocalTime, true);
        put(item, RC::Timezone, QVariant::fromValue(zone));
        // The offset is taken at the data start, so a daylight-saving change during the recording
        // does not alter it.
        const int offset = zone.offsetFromUtc(val(item, RC::StartDateTime, Qt::UserRole).toDateTime());
        put(item, RC::TimezoneOffset, offset);
        // E.g. offset -25200 s gives 420 minutes and the suffix " (GPS -07:00)"; 19800 s gives "
        // (GPS +05:30)".
        const int minutes = std::abs(offset) / 60;
        suffix = QStringLiteral(" (GPS %1%2:%3)")
                     .arg(offset >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
                     .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                     .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    } else {
        put(item, RC::LocalTime, false);
        put(item, RC::Timezone, QVariant::fromValue(QTimeZone(0)));
        put(item, RC::TimezoneOffset, 0);
        suffix = QStringLiteral(" (GPS)");
    }
    put(item, RC::GpsTimeSuffix, suffix);

    put(item, RC::ElectricFilterType, field(layout, "elecFilterType"));
    // Azimuths default to 0 only when absent; a null leaves the column empty, and saving then
    // leaves the key as it is.
    put(item, RC::E1Azimuth, asIsOr(layout, QStringLiteral("E_Azimuth"), 0));
    put(item, RC::H1Azimuth, asIsOr(layout, QStringLiteral("H1_Azimuth"), 0));
    put(item, RC::H4Azimuth, asIsOr(layout, QStringLiteral("H4_Azimuth"), 0));
    // Every recording starts at ReceiverLocation; a CSAMT layout overrides it below.
    put(item, RC::DipoleLocationRef, QVariant::fromValue(ReceiverLocation));

    if (layout.contains(QStringLiteral("csamt_layout"))) {
        const QJsonObject csamt = objectAt(layout, QStringLiteral("csamt_layout"));
        put(item, RC::TxTypeName, field(csamt, "txTypeName"));
        put(item, RC::LineIndex, asIsOr(csamt, QStringLiteral("line_idx"), 0));
        put(item, RC::StartingStation, asIsOr(csamt, QStringLiteral("starting_station"), 0));
        put(item, RC::LineOffset, asIsOr(csamt, QStringLiteral("line_offset"), 0));
        put(item, RC::FirstElectrodeOffset, asIsOr(csamt, QStringLiteral("first_electrode_offset"), 0.0));
        // A CSAMT layout without "dipole_loc_ref" reads Unspecified, not ReceiverLocation.
        if (csamt.contains(QStringLiteral("dipole_loc_ref")))
            put(item, RC::DipoleLocationRef,
                QVariant::fromValue(static_cast<DipoleLocRef>(
                    RecmetaJson::asInt(csamt.value(QStringLiteral("dipole_loc_ref"))))));
        else
            put(item, RC::DipoleLocationRef, QVariant::fromValue(Unspecified));
        put(item, RC::GridId, field(csamt, "grid_id"));
        put(item, RC::PowerlineFilter, field(csamt, "powerline_filter"));
    }
    // When both tdem_layout and tx_layout exist, tx_layout is read last and its loop, ramp and
    // current values win.
    if (layout.contains(QStringLiteral("tdem_layout"))) {
        const QJsonObject tdem = objectAt(layout, QStringLiteral("tdem_layout"));
        put(item, RC::TxTypeName, field(tdem, "txTypeName"));
        put(item, RC::WindowsPerDecade, asIsOr(tdem, QStringLiteral("winPerDecade"), 10));
        put(item, RC::TxUserAssignedId, field(tdem, "tx_user_assigned_id"));
        put(item, RC::OverrideTxMetadata, field(tdem, "overrideTxMetadata"));
        put(item, RC::ManualGateDelay, field(tdem, "manual_gate_delay_s"));
        // Loop fields come from tdem_layout only at its version 1; saveTdemData writes version 2
        // and keeps them in tx_layout.
        if (RecmetaJson::asInt(tdem.value(QStringLiteral("version"))) == 1) {
            put(item, RC::TxLoopWidth, field(tdem, "tx_loop_width_m"));
            put(item, RC::TxLoopLength, field(tdem, "tx_loop_len_m"));
            put(item, RC::TxLoopTurns, field(tdem, "tx_loop_turns"));
            put(item, RC::TxRampTime, field(tdem, "ramp_time_us"));
            // The transmitter-current recorder measures the current itself.
            if (val(item, RC::RxType).toInt() != RECEIVER_JEX1)
                put(item, RC::TxCurrent, field(tdem, "current_A"));
        }
    }
    if (layout.contains(QStringLiteral("tx_layout"))) {
        const QJsonObject tx = objectAt(layout, QStringLiteral("tx_layout"));
        put(item, RC::TxPositiveDistance, field(tx, "pos_dist"));
        put(item, RC::TxNegativeDistance, field(tx, "neg_dist"));
        put(item, RC::TxAzimuth, field(tx, "azimuth"));
        put(item, RC::TxLoopWidth, field(tx, "tx_loop_width_m"));
        put(item, RC::TxLoopLength, field(tx, "tx_loop_len_m"));
        put(item, RC::TxLoopTurns, field(tx, "tx_loop_turns"));
        put(item, RC::TxWireSize, field(tx, "tx_wire_size"));
        put(item, RC::TxRampTime, field(tx, "ramp_time_us"));
        put(item, RC::TxCurrent, field(tx, "current_A"));
    }
}

void RecDataItemIO::loadTimingData(RecordingDataItem* item) {
    const QJsonObject timing = objectAt(m_json, QStringLiteral("timing"));
    put(item, RC::TimingSerial, field(timing, "tm_serial"));
    put(item, RC::TimingHardwareVersion, field(timing, "tm_hw_ver"));
    put(item, RC::TimingCPLD, field(timing, "cpld"));
    put(item, RC::TimingFirmwareVersion, field(timing, "tm_fw_ver"));
}

void RecDataItemIO::loadMotherboardData(RecordingDataItem* item) {
    const QJsonObject board = objectAt(m_json, QStringLiteral("motherboard"));
    put(item, RC::BoardModel, field(board, "mb_hw_ver"));
    put(item, RC::BoardSerial, field(board, "mb_serial"));
}

void RecDataItemIO::loadChannelMappingData(RecordingDataItem* item) {
    ChannelMap map;
    bool ok = false;
    if (m_legacy) {
        // Legacy rows take the map from RxType, which loadInstrumentData has set.
        ok = map.loadFromReceiverType(static_cast<ReceiverTypes>(val(item, RC::RxType).toUInt()));
    } else {
        // The library's map reads the whole document in its own JSON form.
        const QByteArray text = QJsonDocument(m_json).toJson(QJsonDocument::Compact);
        // Parsed without exceptions: text that does not parse gives a discarded value and ok stays
        // false.
        const nlohmann::json document = nlohmann::json::parse(text.constData(), text.constData() + text.size(),
                                                              nullptr, false);
        try {
            ok = !document.is_discarded() && map.loadFromJson(document);
        } catch (const VtException& e) {
            // Damaged metadata costs this recording its channels, not the caller's whole run.
            m_channelMapRefusal = QString::fromStdString(e.message);
            qWarning().noquote() << "The channel map of" << (m_path.isEmpty() ? QStringLiteral("a recording") : m_path)
                                 << "is not read:" << m_channelMapRefusal;
            // ChannelMapCol stays unset, and the reason stays in m_channelMapRefusal.
            return;
        }
    }
    if (ok)
        put(item, RC::ChannelMapCol, QVariant::fromValue(map));
    else
        qWarning() << "Cannot find either channel_map or panel ID, parsing ChannelMap failed. Legacy" << m_legacy;
}

void RecDataItemIO::loadJexData(RecordingDataItem* item) {
    if (!m_json.contains(kJexconfig))
        return;
    // The whole jexconfig section goes to the schedule reader; its header and records fill two
    // columns.
    const FreqSchedReader reader(objectAt(m_json, kJexconfig));
    put(item, RC::TxScheduleHeader, QVariant::fromValue(reader.header));
    put(item, RC::TxScheduleRecords, QVariant::fromValue(reader.records));
}

void RecDataItemIO::loadGNSSConstellationData(RecordingDataItem* item) {
    const QJsonObject constellations =
        objectAt(objectAt(m_json, QStringLiteral("timing")), QStringLiteral("gnss_constellations"));
    // Six constellations fill six consecutive columns starting at GnssGps in this order, so
    // RecordingGnssCol has to list them the same way.
    static const char* const systems[] = {"GPS", "BeiDou", "Galileo", "GLONASS", "SBAS", "QZSS"};
    int column = ci(RecordingGnssCol::GnssGps);
    for (const char* system : systems) {
        const QJsonObject settings = constellations.value(QLatin1String(system)).toObject();
        GnssMetaData gnss;
        gnss.name = QLatin1String(system);
        gnss.configMode = RecmetaJson::asInt(settings.value(QStringLiteral("configMode")));
        gnss.maxSatellites = RecmetaJson::asInt(settings.value(QStringLiteral("max_satellite")));
        // An absent constellation still fills its column, its numbers read from an empty object.
        item->setData(column++, QVariant::fromValue(gnss));
    }
}

void RecDataItemIO::loadChannelData(ChannelDataItem* channel, const QJsonObject& entry, int index) {
    // Reads the parent recording's columns, so the row must already be appended to the recording.
    const RecordingTreeItem* recording = channel->parent();
    const QString tag = RecmetaJson::asString(entry.value(kTag));
    // The kind follows the tag's first letter; any other letter leaves -1.
    int kind = -1;
    if (tag.startsWith(QLatin1Char('E')))
        kind = CHANNEL_TYPE_ELECTRIC;
    else if (tag.startsWith(QLatin1Char('H')))
        kind = CHANNEL_TYPE_MAGNETIC;
    else if (tag.startsWith(QLatin1Char('C')))
        kind = CHANNEL_TYPE_CURRENT;
    put(channel, CC::ChanTypeCol, kind);
    put(channel, CC::ChanOn, RecmetaJson::asInt(entry.value(QStringLiteral("on"))) > 0);
    // Each channel starts at range 10; only a magnetic sensor whose catalogue row gives the 5 V
    // range lowers it to 5.
    put(channel, CC::ChanSensorRange, 10);

    if (kind == CHANNEL_TYPE_CURRENT) {
        put(channel, CC::ChanSensorTypeIdx, field(entry, "type"));
        put(channel, CC::ChanSensorTypeName, field(entry, "type_name"));
        put(channel, CC::ChanSensorSerial, field(entry, "serial"));
    } else if (kind == CHANNEL_TYPE_MAGNETIC) {
        put(channel, CC::ChanSensorTypeIdx, field(entry, "type"));
        put(channel, CC::ChanSensorTypeConfigured, field(entry, "type_configured"));
        put(channel, CC::ChanSensorTypeName, field(entry, "type_name"));
        put(channel, CC::ChanSensorTypeDetected, field(entry, "type_name_detected"));
        put(channel, CC::ChanSensorSerial, field(entry, "serial"));
        if (entry.contains(QStringLiteral("distance")) && entry.contains(QStringLiteral("azimuth"))) {
            put(channel, CC::ChanSensorDistance, field(entry, "distance"));
            put(channel, CC::ChanSensorAzimuth, field(entry, "azimuth"));
        }
        const QVariant serialConfig = asIsOr(entry, QStringLiteral("serial_config"), 0);
        const QVariant serialDetected = asIsOr(entry, QStringLiteral("serial_detected"), 0);
        const QVariant digital = asIsOr(entry, QStringLiteral("model_detected_digital"), QString());
        QVariant analog = asIsOr(entry, QStringLiteral("model_detected_analog"), QString());
        const QString analogText = analog.toString();
        // A digital model starting with "WQS09" and an analog "KCR-1xx" or "WQS09" model is shown
        // as GFM-1, both as the detected type and as the analog model.
        if (digital.toString().left(5) == QLatin1String("WQS09") &&
            (analogText == QLatin1String("KCR-1xx") || analogText.startsWith(QLatin1String("WQS09")))) {
            analog = QStringLiteral("GFM-1");
            put(channel, CC::ChanSensorTypeDetected, QStringLiteral("GFM-1"));
        }
        put(channel, CC::ChanSensorSerialConfigured, serialConfig);
        put(channel, CC::ChanSensorSerialDetected, serialDetected);
        put(channel, CC::ChanSensorModelDigital, digital);
        put(channel, CC::ChanSensorModelAnalog, analog);
        if (sensorRow(RecmetaJson::asInt(entry.value(QStringLiteral("type")))).signalRange == SIGNAL_RANGE_5V)
            put(channel, CC::ChanSensorRange, 5);
    }

    // Any nonzero "at" switches the attenuator on, a factor of 0.1.
    const bool attenuatorOn = RecmetaJson::asInt(entry.value(QStringLiteral("at"))) != 0;
    put(channel, CC::ChanModel, field(entry, "hw"));
    put(channel, CC::ChanModuleTypeCol,
        static_cast<int>(getChanModule(RecmetaJson::asString(entry.value(QStringLiteral("hw"))).toStdString())));
    put(channel, CC::ChanSerial, field(entry, "ser"));
    put(channel, CC::ChanFirmware, field(entry, "fw"));
    put(channel, CC::ChanGainCol, field(entry, "ga"));
    put(channel, CC::ChanPreAmp, field(entry, "pg"));
    const double attenuator = attenuatorOn ? 0.1 : 1.0;
    put(channel, CC::ChanAttenuator, attenuator);
    put(channel, CC::ChanAC, field(entry, "dc"));
    const double preAmp = RecmetaJson::asDouble(entry.value(QStringLiteral("pg")));
    // The "dc" code is cut to its low 16 bits for the level; ChanAC keeps the field as stored.
    const uint16_t raw = static_cast<uint16_t>(RecmetaJson::asInt(entry.value(QStringLiteral("dc"))) & 0xFFFF);
    put(channel, CC::ChanDC,
        getChanDC(raw, static_cast<ChannelType>(kind), val(channel, CC::ChanSensorRange).toDouble(), preAmp,
                  attenuator));
    // Electric total gain multiplies the three factors, e.g. ga 4, pg 2 and the attenuator on give
    // 4 × 2 × 0.1 = 0.8; other kinds show "ga" alone.
    if (kind == CHANNEL_TYPE_ELECTRIC)
        put(channel, CC::ChanTotalGain,
            RecmetaJson::asDouble(entry.value(QStringLiteral("ga"))) * preAmp * attenuator);
    else
        put(channel, CC::ChanTotalGain, field(entry, "ga"));

    put(channel, CC::ChanPositiveResistance, field(entry, "pot_p"));
    put(channel, CC::ChanNegativeResistance, field(entry, "pot_n"));
    put(channel, CC::ChanDipoleLengthPos, field(entry, "length1"));
    put(channel, CC::ChanDipoleLengthNeg, field(entry, "length2"));
    put(channel, CC::ChanSamplingRate, field(entry, "sampleRate"));
    put(channel, CC::ChanLowPassFilter, field(entry, "lp"));
    // Depends on the parent's IsDecimated and DecimationScheme, set by loadDurationData and
    // loadInstrumentData.
    put(channel, CC::ChanDigitalRange,
        getDigitalRange(val(recording, RC::IsDecimated).toBool(), val(channel, CC::ChanSamplingRate).toDouble(),
                        val(recording, RC::DecimationScheme, Qt::UserRole).value<decimationScheme>()));
    put(channel, CC::ChanSaturatedFrames, field(entry, "frameSat"));
    put(channel, CC::ChanDroppedFrames, field(entry, "frameDrop"));
    put(channel, CC::ChanMinSampleValue, field(entry, "min"));
    put(channel, CC::ChanMaxSampleValue, field(entry, "max"));
    put(channel, CC::ChanPolarityInverted, field(entry, "polInv"));

    // Each channel's files sit in a folder named by its channel-map index under the recording
    // folder; the recorded, uncorrected start goes into the file path.
    const QString folder = val(recording, RC::FilePath).toString() + QDir::separator() + QString::number(index);
    const qint64 start = val(recording, RC::RecordedStartDateTime, Qt::UserRole).toDateTime().toSecsSinceEpoch();
    put(channel, CC::ChanBasePath,
        QString::fromStdString(RDK712RawTSReader::getTSFullPath(
            folder.toStdString(), val(recording, RC::InstrumentID).toString().toStdString(),
            static_cast<unsigned>(index), static_cast<unsigned>(start))));
    put(channel, CC::ChanFileIndex, index);
    put(channel, CC::ChanFileSequence, RecmetaJson::asInt(entry.value(QStringLiteral("fileSeq"))));

    const int technique = getJsonSurveyTechnique();
    // Technique 1 loads no dipole data.
    if (technique != 1) {
        if (entry.contains(QStringLiteral("dipole"))) {
            const QJsonObject dipole = objectAt(entry, QStringLiteral("dipole"));
            const int line = RecmetaJson::asInt(dipole.value(QStringLiteral("line_idx")));
            const int station = RecmetaJson::asInt(dipole.value(QStringLiteral("station_idx")));
            put(channel, CC::ChanLineIndex, line);
            put(channel, CC::ChanStationIndex, station);
            const QString name = RecmetaJson::asString(dipole.value(QStringLiteral("name")));
            put(channel, CC::ChanDipoleName, name.isEmpty() ? QObject::tr("L%1_S%2").arg(line).arg(station) : name);
            put(channel, CC::ChanNegElectrodeLPos, field(dipole, "NegElectrod_LPos"));
            put(channel, CC::ChanNegElectrodeSPos, field(dipole, "NegElectrod_SPos"));
            put(channel, CC::ChanPosElectrodeLPos, field(dipole, "PosElectrod_LPos"));
            put(channel, CC::ChanPosElectrodeSPos, field(dipole, "PosElectrod_SPos"));
        }
        // Only TDEM channels carry a station name.
        if (technique == 4)
            put(channel, CC::ChanStationName, field(entry, "stationName"));
    }
}

QVector<std::string> RecDataItemIO::getTimeSeriesExtensions(const RecordingDataItem* item) const {
    // Stacked types have one level; an undecimated recording has one full-rate level.
    const int type = val(item, RC::RecordingTypeCol).toInt();
    if (type == REC_TYPE_CSAMT || type == REC_TYPE_JEX || type == REC_TYPE_TDEM)
        return {TS_EXTENSION_STACKED};
    if (!val(item, RC::IsDecimated).toBool())
        return {TS_EXTENSION_FULLRATE};
    const uint32_t w = val(item, RC::DecimationScheme, Qt::UserRole).value<decimationScheme>();
    QVector<std::string> extensions;
    // A value above 0x3FFFFFFF, with bit 30 or 31 set, is tested by bit group: e.g. 0x40000410 has
    // bits in 0x3F0 and 0xFC00 and gives 96k then 24k. The other branch always ends with TD160, so
    // it never returns an empty list.
    if (w > 0x3FFFFFFFu) {
        if (w & 0x3F0u)
            extensions.append(TS_EXTENSION_96k);
        if (w & 0xFC00u)
            extensions.append(TS_EXTENSION_24k);
        if (w & 0x3F0000u)
            extensions.append(TS_EXTENSION_2400);
        if (w & 0x400000u)
            extensions.append(TS_EXTENSION_150);
        if (w & 0x800000u)
            extensions.append(TS_EXTENSION_30);
    } else {
        if (w & 0x3F0u)
            extensions.append(TS_EXTENSION_TD1);
        if (w & 0xFC00u)
            extensions.append(TS_EXTENSION_TD10);
        extensions.append(TS_EXTENSION_TD160);
    }
    return extensions;
}

void RecDataItemIO::loadCustomMembers(RecordingDataItem* item) {
    auto on = [item](RC::Column column) { return val(item, column).toBool(); };
    // A pair flag needs both members of the pair; the magnetic and electric flags need any one.
    put(item, RC::HasE1E2, on(RC::HasE1) && on(RC::HasE2));
    put(item, RC::HasE3E4, on(RC::HasE3) && on(RC::HasE4));
    put(item, RC::HasH1H2, on(RC::HasH1) && on(RC::HasH2));
    put(item, RC::HasH4H5, on(RC::HasH4) && on(RC::HasH5));
    put(item, RC::HasMagnetic, on(RC::HasH1) || on(RC::HasH2) || on(RC::HasH3) || on(RC::HasH4) ||
                                   on(RC::HasH5) || on(RC::HasH6));
    put(item, RC::HasElectric,
        on(RC::HasE1) || on(RC::HasE2) || on(RC::HasE3) || on(RC::HasE4) || on(RC::HasE5));
}

void RecDataItemIO::loadCsamtHSource(RecordingDataItem* item) {
    const QJsonObject layout = objectAt(m_json, kLayout);
    if (!layout.contains(QStringLiteral("csamt_layout")))
        return;
    const QJsonObject csamt = objectAt(layout, QStringLiteral("csamt_layout"));
    // A saved MagSource wins over the channel search; saveCsamtData always writes one.
    if (csamt.contains(QStringLiteral("MagSource"))) {
        const QJsonObject source = objectAt(csamt, QStringLiteral("MagSource"));
        put(item, RC::MagSourceRecording, RecmetaJson::asString(source.value(QStringLiteral("recId"))));
        put(item, RC::MagSourceChannel, RecmetaJson::asString(source.value(QStringLiteral("chanId"))));
        return;
    }
    // Without a saved source the recording is its own source.
    put(item, RC::MagSourceRecording, val(item, RC::UniqueID).toString());
    // Text order: of H1 to H6 only H1 and H2 sort before "H20", so a vertical H3 is never chosen.
    const QString none = QStringLiteral("H20");
    QString candidate = none;
    for (int i = 0; i < item->childCount(); ++i) {
        const RecordingTreeItem* channel = item->child(i);
        if (!val(channel, CC::ChanOn).toBool() || !isMagnetic(channel))
            continue;
        const QString tag = val(channel, CC::ChanTag).toString();
        // E.g. with H2 and H3 on, H2 sorts before "H20" and H3 after, so H2 is chosen; with only
        // H3 on the channel stays empty.
        if (tag < candidate)
            candidate = tag;
    }
    put(item, RC::MagSourceChannel, candidate == none ? QString() : candidate);
}

void RecDataItemIO::fixStoptime(RecordingDataItem* item) {
    const QString folder = val(item, RC::FilePath).toString();
    // A parsed object has no folder, so its stop time is never checked.
    if (folder.isEmpty())
        return;
    ChannelMap map = val(item, RC::ChannelMapCol, Qt::UserRole).value<ChannelMap>();
    // Channels are filtered by removeDisabledChannels on the folder; the first remaining tag's
    // folder is read.
    map.removeDisabledChannels(folder.toStdString());
    const std::vector<std::string> tags = map.getChannelTagList();
    if (tags.empty()) {
        qWarning() << "Attempting to fix stop time for a recording with no channels";
        return;
    }
    const QVector<std::string> extensions = getTimeSeriesExtensions(item);
    if (extensions.isEmpty()) {
        qWarning().noquote() << "Cannot fix the stop time of" << folder
                             << ": its decimation scheme names no time-series level";
        return;
    }
    // The last listed level is used.
    const QString extension = QString::fromStdString(extensions.last());
    const quint32 start =
        static_cast<quint32>(val(item, RC::CorrectedStartDateTime, Qt::UserRole).toDateTime().toSecsSinceEpoch());
    const QDir channelDir(folder + QDir::separator() + QString::number(map[tags.front()]));
    // Sorted by name, the last file is taken as the latest; each file before it counts as a full
    // secondsPerFile.
    const QStringList files =
        channelDir.entryList({QStringLiteral("*") + extension},
                             QDir::Files | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    const QString last = files.isEmpty() ? QString() : channelDir.absoluteFilePath(files.last());
    QFile file(last);
    if (last.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Failed to open the last ts file (" + last + ") while attempting to fix stop time";
        return;
    }
    const qint64 size = file.size();
    // Up to 128 header bytes; byteAt gives 0 past the end of a short file, which the rate check
    // below then rejects.
    const QByteArray header = file.read(128);
    file.close();
    auto byteAt = [&header](int offset) {
        return offset < header.size() ? static_cast<quint8>(header.at(offset)) : quint8(0);
    };
    // Little-endian 16-bit fields at fixed header offsets; the rate is mantissa × 10^exponent,
    // with a signed exponent byte.
    const quint16 secondsPerFile = static_cast<quint16>(byteAt(29) | (byteAt(30) << 8));
    const quint16 mantissa = static_cast<quint16>(byteAt(59) | (byteAt(60) << 8));
    const int exponent = static_cast<qint8>(byteAt(61));
    const quint8 bytesPerSample = byteAt(62);
    const qint64 rate = std::llround(mantissa * std::pow(10.0, exponent));
    if (rate <= 0 || bytesPerSample == 0) {
        qWarning().noquote() << "Cannot fix the stop time from" << last
                             << ": its header gives no sampling rate or sample size";
        return;
    }
    // Worked example: mantissa 24000 and exponent 0 give rate 24000; with 4 bytes per sample and a
    // last file of 960128 bytes, (960128 − 128) / 96000 = 10 s, and 3 files of 3600 s each put the
    // new stop at start + 10 + 7200.
    const qint64 secondsInLast = (size - header.size()) / (rate * bytesPerSample);
    const quint32 alternative = start + static_cast<quint32>(secondsInLast) +
                                static_cast<quint32>(secondsPerFile) * static_cast<quint32>(files.size() - 1);
    const quint32 oldStop =
        static_cast<quint32>(val(item, RC::StopDateTime, Qt::UserRole).toDateTime().toSecsSinceEpoch());
    // start is the corrected start, so the new stop must lie after it.
    if (alternative <= start) {
        qWarning() << "Calculation of alternative stop time yielded to a time earlier than recording's start time!";
        return;
    }
    if (alternative == oldStop)
        return;
    // The rows take the new stop even on a read-only object; only the document and the file are
    // left alone.
    put(item, RC::StopDateTime, utc(alternative));
    put(item, RC::StopTimeSecondsSinceEpoch, alternative);
    const quint32 dataStart =
        static_cast<quint32>(val(item, RC::StartDateTime, Qt::UserRole).toDateTime().toSecsSinceEpoch());
    put(item, RC::Duration, alternative > dataStart ? alternative - dataStart : 0u);
    if (m_readOnly)
        return;
    // The old stop is kept beside the new one, and "stopTimeValidated" stops later loads from
    // checking again.
    m_json.insert(QStringLiteral("stop"), static_cast<qint64>(alternative));
    m_json.insert(QStringLiteral("old_stop"), static_cast<qint64>(oldStop));
    m_json.insert(QStringLiteral("stopTimeValidated"), true);
    saveJsonToFile();
}

// Builds one ChannelInfo per channel row, or only for rows with the given tag; the map is keyed by
// tag, so a repeated tag keeps the last row.
QMap<QString, ChannelInfo> RecDataItemIO::generateChannelInfos(const RecordingDataItem* item, const QString& tag) {
    QMap<QString, ChannelInfo> infos;
    const decimationScheme scheme = val(item, RC::DecimationScheme, Qt::UserRole).value<decimationScheme>();
    const bool decimated = val(item, RC::IsDecimated).toBool();
    for (int i = 0; i < item->childCount(); ++i) {
        const RecordingTreeItem* channel = item->child(i);
        if (channel->itemType() != ChannelItem) {
            qWarning() << "attempted to parse a non-channel item into channelInfo";
            continue;
        }
        const QString channelTag = val(channel, CC::ChanTag).toString();
        if (!tag.isEmpty() && channelTag != tag)
            continue;
        ChannelInfo info;
        info.on = val(channel, CC::ChanOn).toBool();
        info.tag = channelTag;
        info.instrumentId = val(item, RC::InstrumentID).toString();
        const bool magnetic = isMagnetic(channel);
        // Types outside the catalogue read its row 0, "Unknown".
        int sensorType = magnetic ? val(channel, CC::ChanSensorTypeIdx, Qt::UserRole).toInt() : 0;
        if (sensorType < 0 || sensorType >= SENSOR_TYPE_COUNT)
            sensorType = 0;
        info.sensorTypeIndex = sensorType;
        info.sensorName = QString::fromLatin1(sensorRow(sensorType).commercialName);
        if (magnetic) {
            info.sensorNameDetected = val(channel, CC::ChanSensorTypeDetected).toString();
            info.sensorSerial = val(channel, CC::ChanSensorSerial, Qt::UserRole).toString();
        }
        info.channelModel = val(channel, CC::ChanModel).toString();
        info.channelSerial = val(channel, CC::ChanSerial).toString();
        info.channelFirmware = val(channel, CC::ChanFirmware).toString();
        info.channelType = static_cast<ChannelType>(val(channel, CC::ChanTypeCol).toInt());
        info.gain = val(channel, CC::ChanGainCol).toInt();
        info.preGain = val(channel, CC::ChanPreAmp).toDouble();
        info.attenuation = val(channel, CC::ChanAttenuator).toDouble();
        // Recomputed from the catalogue, as loadChannelData does, instead of read from
        // ChanSensorRange.
        info.sensorRange = magnetic && sensorRow(sensorType).signalRange == SIGNAL_RANGE_5V ? 5 : 10;
        // ChanAC holds the raw "dc" field; the level is recomputed from it.
        info.dcCode = static_cast<uint16_t>(val(channel, CC::ChanAC).toInt());
        info.dcLevel = getChanDC(info.dcCode, info.channelType, info.sensorRange, info.preGain, info.attenuation);
        info.positiveResistance = val(channel, CC::ChanPositiveResistance, Qt::UserRole).toDouble();
        info.negativeResistance = val(channel, CC::ChanNegativeResistance, Qt::UserRole).toDouble();
        info.dipoleLengthPositive = val(channel, CC::ChanDipoleLengthPos).toDouble();
        info.dipoleLengthNegative = val(channel, CC::ChanDipoleLengthNeg).toDouble();
        info.sampleRate = val(channel, CC::ChanSamplingRate).toDouble();
        info.lowPass = val(channel, CC::ChanLowPassFilter).toDouble();
        info.digitalRange = getDigitalRange(decimated, info.sampleRate, scheme);
        info.saturatedFrames = val(channel, CC::ChanSaturatedFrames).toDouble();
        info.droppedFrames = val(channel, CC::ChanDroppedFrames).toDouble();
        info.minSample = val(channel, CC::ChanMinSampleValue).toInt();
        info.maxSample = val(channel, CC::ChanMaxSampleValue).toInt();
        info.polarityInverted = val(channel, CC::ChanPolarityInverted).toInt() != 0;
        // index is the row position, not the channel-map file index.
        info.index = i;
        infos.insert(channelTag, info);
    }
    return infos;
}

// ---------------------------------------------------------------------------
// Recordings of the oldest processed sites

RecDataItemIO::RecDataItemIO(const QString& recordingId, int receiverId, const QDateTime& stop,
                             const QJsonObject& layout, const QList<ChannelInfo>& channels)
    : RecDataIO(), m_legacy(true) {
    // The base object has no path, so saveJsonToFile returns SAVE_JSON_RECORDING_NOT_FOUND; the
    // document exists only in memory.
    parsePSiteV3(recordingId, receiverId, stop, layout);
    for (const ChannelInfo& info : channels)
        parseChannelInfoPartiallyFromPSiteV3(info);
}

bool RecDataItemIO::parsePSiteV3(const QString& recordingId, int receiverId, const QDateTime& stop,
                                 const QJsonObject& layout) {
    // Returns before any insert, so these top-level keys stay absent; the constructor still adds
    // the channel entries.
    if (receiverId == 0 || recordingId.isEmpty() || layout.isEmpty()) {
        qWarning() << "Invalid argument passed in, cannot load recmeta from PSiteV3";
        return false;
    }
    const int underscore = recordingId.indexOf(QLatin1Char('_'));
    // Splits at the first underscore; without one the whole id is the serial and the start text is
    // empty.
    const QString serial = underscore < 0 ? recordingId : recordingId.left(underscore);
    const QString startText = recordingId.mid(serial.size() + 1);
    QDateTime start = QDateTime::fromString(startText, QStringLiteral("yyyy-MM-dd-HHmmss"));
    // The text is read as a UTC time; setTimeSpec relabels it without shifting the clock reading.
    start.setTimeSpec(Qt::UTC);

    QDateTime stopUtc = stop;
    stopUtc.setTimeSpec(Qt::UTC);
    // The layout's "timezone" becomes the display name of the UTC zone that stopUtc now carries.
    QJsonObject layoutCopy = layout;
    layoutCopy.insert(QStringLiteral("timezone"),
                      stopUtc.timeZone().displayName(stopUtc, QTimeZone::DefaultName, QLocale()));

    m_json.insert(QStringLiteral("instid"), serial);
    if (start.isValid()) {
        m_json.insert(QStringLiteral("start"), start.toSecsSinceEpoch());
    } else {
        qWarning().noquote() << "The recording id" << recordingId
                             << "holds no start time of the form yyyy-MM-dd-HHmmss; start 0 is stored";
        m_json.insert(QStringLiteral("start"), 0);
    }
    m_json.insert(QStringLiteral("stop"), stopUtc.toSecsSinceEpoch());

    const ReceiverTypes type = findReceiverType(receiverId);
    // A receiver id outside the table stores no model or commercial name.
    if (type < RECEIVER_TYPE_COUNT) {
        m_json.insert(QStringLiteral("receiver_model"), QString::fromLatin1(receiverArray[type].modelCode));
        m_json.insert(QStringLiteral("receiver_commercial_name"),
                      QString::fromLatin1(receiverArray[type].commercialName));
    } else {
        qWarning().noquote() << "The receiver id" << receiverId
                             << "names no known receiver; the recording keeps no receiver model";
    }
    m_json.insert(kLayout, layoutCopy);
    return true;
}

void RecDataItemIO::parseChannelInfoPartiallyFromPSiteV3(const ChannelInfo& info) {
    QJsonObject entry;
    entry.insert(kTag, info.tag);
    entry.insert(QStringLiteral("on"), 1);
    // Any channel that is not electric, a current one included, is marked "H".
    entry.insert(QStringLiteral("ty"), info.channelType == CHANNEL_TYPE_ELECTRIC ? QStringLiteral("E")
                                                                                 : QStringLiteral("H"));
    if (info.channelType == CHANNEL_TYPE_MAGNETIC) {
        entry.insert(QStringLiteral("type"), info.sensorTypeIndex);
        entry.insert(QStringLiteral("type_name"), info.sensorName);
        bool ok = false;
        // A serial that is not a base-10 integer is stored as 0.
        const int serial = info.sensorSerial.toInt(&ok, 10);
        entry.insert(QStringLiteral("serial"), ok ? serial : 0);
    } else {
        entry.insert(QStringLiteral("length1"), info.dipoleLengthPositive);
        entry.insert(QStringLiteral("length2"), info.dipoleLengthNegative);
        entry.insert(QStringLiteral("pot_p"), info.positiveResistance);
        entry.insert(QStringLiteral("pot_n"), info.negativeResistance);
    }
    // Appends to chconfig.chans, creating both when absent.
    QJsonObject chconfig = objectAt(m_json, kChconfig);
    QJsonArray chans = chconfig.value(kChans).toArray();
    chans.append(entry);
    chconfig.insert(kChans, chans);
    m_json.insert(kChconfig, chconfig);
}

// ---------------------------------------------------------------------------
// Saving

namespace {

// Writes the channel keys of a kind into every "chans" element whose tag matches a channel
// row; the other keys of each element survive.
template <typename Writer>
void editChannelEntries(QJsonObject& document, const RecordingDataItem* item, bool magneticOnly, Writer write) {
    // Each element with the row's tag is edited, so repeated tags all take the same values; rows
    // of other item types are skipped.
    QJsonObject chconfig = objectAt(document, kChconfig);
    QJsonArray chans = chconfig.value(kChans).toArray();
    for (int i = 0; i < item->childCount(); ++i) {
        const RecordingTreeItem* channel = item->child(i);
        if (channel->itemType() != ChannelItem)
            continue;
        if (magneticOnly && !isMagnetic(channel))
            continue;
        const QString tag = val(channel, CC::ChanTag).toString();
        for (int k = 0; k < chans.size(); ++k) {
            QJsonObject entry = chans.at(k).toObject();
            if (!entry.contains(kTag) || RecmetaJson::asString(entry.value(kTag)) != tag)
                continue;
            write(channel, entry);
            chans.replace(k, entry);
        }
    }
    // A document without chans gains no empty chconfig.
    if (!chans.isEmpty()) {
        chconfig.insert(kChans, chans);
        document.insert(kChconfig, chconfig);
    }
}

void writeSensorKeys(const RecordingTreeItem* channel, QJsonObject& entry) {
    entry.insert(QStringLiteral("type_name"), val(channel, CC::ChanSensorTypeName).toString());
    // Serial and type index are rounded to integers; a row holding text that is not a number gives
    // 0.
    entry.insert(QStringLiteral("serial"), nearestInt(val(channel, CC::ChanSensorSerial)));
    entry.insert(QStringLiteral("type"), nearestInt(val(channel, CC::ChanSensorTypeIdx)));
}

void writeDipoleLengths(const RecordingTreeItem* channel, QJsonObject& entry) {
    entry.insert(QStringLiteral("length1"), val(channel, CC::ChanDipoleLengthPos).toDouble());
    entry.insert(QStringLiteral("length2"), val(channel, CC::ChanDipoleLengthNeg).toDouble());
}

void writeAzimuth(const RecordingDataItem* item, QJsonObject& layout, RC::Column column, const char* key) {
    // An empty column leaves the key as it is, so a null read at load is not replaced by 0.
    const QVariant value = val(item, column);
    if (hasValue(value))
        layout.insert(QLatin1String(key), value.toDouble());
}

DipoleLocRef dipoleLocRef(const QVariant& value) {
    // Accepts the enum as loadLayoutData stores it, or a plain integer.
    if (value.userType() == qMetaTypeId<DipoleLocRef>())
        return value.value<DipoleLocRef>();
    return static_cast<DipoleLocRef>(value.toInt());
}

} // namespace

void RecDataItemIO::writeCommonLayout(const RecordingDataItem* item, QJsonObject& layout, bool stationName) const {
    // CSAMT layouts skip the station name.
    if (stationName)
        layout.insert(QStringLiteral("Station_Name"), val(item, RC::StationName).toString());
    layout.insert(QStringLiteral("Survey_Name"), val(item, RC::SurveyName).toString());
    layout.insert(QStringLiteral("Company_Name"), val(item, RC::CompanyName).toString());
    layout.insert(QStringLiteral("Operator"), val(item, RC::Operators).toString());
    layout.insert(QStringLiteral("Notes"), val(item, RC::Notes).toString());
    layout.insert(QStringLiteral("status"),
                  getItemStatusName(static_cast<ItemStatus>(val(item, RC::SiteStatus).toInt())));
    layout.insert(QStringLiteral("Declination"), val(item, RC::Declination).toDouble());
}

SaveJsonCode RecDataItemIO::saveData(const RecordingDataItem* item) {
    // MT and any other type fall through to the MT layout below.
    switch (val(item, RC::RecordingTypeCol).toInt()) {
    case REC_TYPE_TDEM:
        return saveTdemData(item);
    case REC_TYPE_JEX:
        return saveJexData(item);
    case REC_TYPE_CSAMT:
        return saveCsamtData(item);
    default:
        break;
    }
    // Edits a copy of the layout, put back only after the channel edits and just before saving.
    QJsonObject layout = objectAt(m_json, kLayout);
    writeCommonLayout(item, layout, true);
    layout.insert(QStringLiteral("Layout_Type"), nearestInt(val(item, RC::LayoutType)));
    layout.insert(QStringLiteral("elecFilterType"), nearestInt(val(item, RC::ElectricFilterType)));
    writeAzimuth(item, layout, RC::E1Azimuth, "E_Azimuth");
    writeAzimuth(item, layout, RC::H1Azimuth, "H1_Azimuth");
    writeAzimuth(item, layout, RC::H4Azimuth, "H4_Azimuth");
    editChannelEntries(m_json, item, false, [](const RecordingTreeItem* channel, QJsonObject& entry) {
        entry.insert(QStringLiteral("polInv"), val(channel, CC::ChanPolarityInverted).toBool());
        if (isMagnetic(channel))
            writeSensorKeys(channel, entry);
        else
            writeDipoleLengths(channel, entry);
    });
    m_json.insert(kLayout, layout);
    return saveJsonToFile();
}

SaveJsonCode RecDataItemIO::saveCsamtData(const RecordingDataItem* item) {
    QJsonObject layout = objectAt(m_json, kLayout);
    // CSAMT writes no station name, electric filter type or E azimuth.
    writeCommonLayout(item, layout, false);
    layout.insert(QStringLiteral("Layout_Type"), nearestInt(val(item, RC::LayoutType)));
    writeAzimuth(item, layout, RC::H1Azimuth, "H1_Azimuth");
    writeAzimuth(item, layout, RC::H4Azimuth, "H4_Azimuth");

    QJsonObject csamt = objectAt(layout, QStringLiteral("csamt_layout"));
    csamt.insert(QStringLiteral("line_idx"), nearestInt(val(item, RC::LineIndex)));
    csamt.insert(QStringLiteral("starting_station"), nearestInt(val(item, RC::StartingStation)));
    csamt.insert(QStringLiteral("line_offset"), nearestInt(val(item, RC::LineOffset)));
    csamt.insert(QStringLiteral("first_electrode_offset"), val(item, RC::FirstElectrodeOffset).toDouble());
    csamt.insert(QStringLiteral("dipole_loc_ref"),
                 static_cast<int>(dipoleLocRef(val(item, RC::DipoleLocationRef, Qt::UserRole))));
    csamt.insert(QStringLiteral("grid_id"), val(item, RC::GridId).toString());
    QJsonObject source;
    source.insert(QStringLiteral("recId"), val(item, RC::MagSourceRecording).toString());
    source.insert(QStringLiteral("chanId"), val(item, RC::MagSourceChannel).toString());
    // MagSource is always written, so after a save loadCsamtHSource reads it instead of searching
    // the channels.
    csamt.insert(QStringLiteral("MagSource"), source);
    layout.insert(QStringLiteral("csamt_layout"), csamt);

    editChannelEntries(m_json, item, false, [](const RecordingTreeItem* channel, QJsonObject& entry) {
        entry.insert(QStringLiteral("polInv"), val(channel, CC::ChanPolarityInverted).toBool());
        if (isMagnetic(channel)) {
            writeSensorKeys(channel, entry);
            return;
        }
        writeDipoleLengths(channel, entry);
        // Keys of the dipole this program does not write survive.
        QJsonObject dipole = objectAt(entry, QStringLiteral("dipole"));
        dipole.insert(QStringLiteral("line_idx"), nearestInt(val(channel, CC::ChanLineIndex)));
        dipole.insert(QStringLiteral("station_idx"), nearestInt(val(channel, CC::ChanStationIndex)));
        dipole.insert(QStringLiteral("NegElectrod_LPos"), val(channel, CC::ChanNegElectrodeLPos).toDouble());
        dipole.insert(QStringLiteral("NegElectrod_SPos"), val(channel, CC::ChanNegElectrodeSPos).toDouble());
        dipole.insert(QStringLiteral("PosElectrod_LPos"), val(channel, CC::ChanPosElectrodeLPos).toDouble());
        dipole.insert(QStringLiteral("PosElectrod_SPos"), val(channel, CC::ChanPosElectrodeSPos).toDouble());
        dipole.insert(QStringLiteral("name"), val(channel, CC::ChanDipoleName).toString());
        // Marks a dipole written with this key set as version 3.
        dipole.insert(QStringLiteral("version"), 3);
        entry.insert(QStringLiteral("dipole"), dipole);
    });
    m_json.insert(kLayout, layout);
    return saveJsonToFile();
}

SaveJsonCode RecDataItemIO::saveJexData(const RecordingDataItem* item) {
    QJsonObject layout = objectAt(m_json, kLayout);
    writeCommonLayout(item, layout, true);
    // Keys of the transmitter layout this program does not write survive.
    QJsonObject tx = objectAt(layout, QStringLiteral("tx_layout"));
    tx.insert(QStringLiteral("pos_dist"), val(item, RC::TxPositiveDistance).toDouble());
    tx.insert(QStringLiteral("neg_dist"), val(item, RC::TxNegativeDistance).toDouble());
    tx.insert(QStringLiteral("azimuth"), val(item, RC::TxAzimuth).toDouble());
    tx.insert(QStringLiteral("tx_loop_width_m"), val(item, RC::TxLoopWidth).toDouble());
    tx.insert(QStringLiteral("tx_loop_len_m"), val(item, RC::TxLoopLength).toDouble());
    tx.insert(QStringLiteral("tx_loop_turns"), val(item, RC::TxLoopTurns).toDouble());
    tx.insert(QStringLiteral("tx_wire_size"), val(item, RC::TxWireSize).toString());
    tx.insert(QStringLiteral("current_A"), val(item, RC::TxCurrent).toDouble());
    tx.insert(QStringLiteral("ramp_time_us"), val(item, RC::TxRampTime).toDouble());
    tx.insert(QStringLiteral("overrideTxMetadata"), val(item, RC::OverrideTxMetadata).toBool());
    layout.insert(QStringLiteral("tx_layout"), tx);

    // Only a recording with exactly one channel row has its sensor saved; the layout is saved
    // either way.
    if (item->childCount() == 1) {
        const RecordingTreeItem* channel = item->child(0);
        QJsonObject jexconfig = objectAt(m_json, kJexconfig);
        QJsonArray chanconfig = jexconfig.value(kChanconfig).toArray();
        // The recorder's first channel entry is edited in place; the others stay.
        QJsonObject entry = chanconfig.isEmpty() ? QJsonObject() : chanconfig.first().toObject();
        entry.insert(QStringLiteral("polInv"), val(channel, CC::ChanPolarityInverted).toBool());
        writeSensorKeys(channel, entry);
        // An empty chanconfig gains this as its only entry.
        if (chanconfig.isEmpty())
            chanconfig.append(entry);
        else
            chanconfig.replace(0, entry);
        jexconfig.insert(kChanconfig, chanconfig);
        m_json.insert(kJexconfig, jexconfig);
    } else {
        qWarning() << "Invalid number of channels for JEX recording. Part of setting not saved!";
    }
    m_json.insert(kLayout, layout);
    return saveJsonToFile();
}

SaveJsonCode RecDataItemIO::saveTdemData(const RecordingDataItem* item) {
    QJsonObject layout = objectAt(m_json, kLayout);
    writeCommonLayout(item, layout, true);
    layout.insert(QStringLiteral("Layout_Type"), nearestInt(val(item, RC::LayoutType)));

    QJsonObject tx = objectAt(layout, QStringLiteral("tx_layout"));
    tx.insert(QStringLiteral("tx_loop_width_m"), val(item, RC::TxLoopWidth).toDouble());
    tx.insert(QStringLiteral("tx_loop_len_m"), val(item, RC::TxLoopLength).toDouble());
    // Turns are saved rounded here, while saveJexData saves them as a double.
    tx.insert(QStringLiteral("tx_loop_turns"), nearestInt(val(item, RC::TxLoopTurns)));
    tx.insert(QStringLiteral("tx_wire_size"), val(item, RC::TxWireSize).toString());
    tx.insert(QStringLiteral("current_A"), val(item, RC::TxCurrent).toDouble());
    tx.insert(QStringLiteral("ramp_time_us"), val(item, RC::TxRampTime).toDouble());
    tx.insert(QStringLiteral("version"), 1);
    layout.insert(QStringLiteral("tx_layout"), tx);

    QJsonObject tdem = objectAt(layout, QStringLiteral("tdem_layout"));
    tdem.insert(QStringLiteral("manual_gate_delay_s"), val(item, RC::ManualGateDelay).toDouble());
    tdem.insert(QStringLiteral("tx_user_assigned_id"), val(item, RC::TxUserAssignedId).toString());
    tdem.insert(QStringLiteral("overrideTxMetadata"), val(item, RC::OverrideTxMetadata).toBool());
    tdem.insert(QStringLiteral("winPerDecade"), nearestInt(val(item, RC::WindowsPerDecade)));
    // Version 2 makes loadLayoutData take loop, ramp and current from tx_layout, not tdem_layout.
    tdem.insert(QStringLiteral("version"), 2);
    layout.insert(QStringLiteral("tdem_layout"), tdem);

    // Only magnetic rows are written for TDEM; electric entries keep their stored values.
    editChannelEntries(m_json, item, true, [](const RecordingTreeItem* channel, QJsonObject& entry) {
        entry.insert(QStringLiteral("polInv"), val(channel, CC::ChanPolarityInverted).toBool());
        writeSensorKeys(channel, entry);
        entry.insert(QStringLiteral("distance"), val(channel, CC::ChanSensorDistance).toDouble());
        entry.insert(QStringLiteral("azimuth"), val(channel, CC::ChanSensorAzimuth).toDouble());
        entry.insert(QStringLiteral("stationName"), val(channel, CC::ChanStationName).toString());
    });
    m_json.insert(kLayout, layout);
    return saveJsonToFile();
}

SaveJsonCode RecDataItemIO::updateExportedDate(RecordingDataItem* item) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // m_json keeps the new time even when the save fails; only the row waits for success.
    m_json.insert(QStringLiteral("last_exported"), now);
    const SaveJsonCode code = saveJsonToFile();
    if (code == SAVE_JSON_SUCCESS)
        put(item, RC::LastExported, now);
    return code;
}
