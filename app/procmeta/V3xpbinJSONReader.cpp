/*
 * Converts a flat legacy document into the record. Its keys such as "Ex", "Hx" and "REx" hold
 * recording unique IDs, and its "layout_local_e" and "layout_local_h" objects hold site layouts.
 * parseJson sets the general fields first, because the channel step reads the reference kind,
 * remote flag, Hz kind and stop time from them. The channel step fills a ChannelProcessInfo for
 * each of the seven MT components and rebuilds one recording document per role with RecDataItemIO.
 * It joins documents that name the same recording, adopts one row per recording and reads azimuths
 * back from those rows. Last, constructJson writes a document in the version-1 layout into
 * jsonObj.
 */
#include "procmeta/V3xpbinJSONReader.h"

#include "common/ChannelInfo.h"
#include "common/ChannelProcessInfo.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "procmeta/ProcmetaData.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/RecordingDataItem.h"
#include "vtlib/base/SensorType.h"

#include <QDebug>
#include <QGeoCoordinate>
#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

#include <array>
#include <memory>

namespace {

const QString kLocalE = QStringLiteral("layout_local_e");
const QString kLocalH = QStringLiteral("layout_local_h");

QString str(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}

QJsonObject obj(const QJsonObject& o, const QString& key) {
    return o.value(key).toObject();
}

// Electrode values are decimal numbers held as text; text that is no number reads 0.
double textNumber(const QJsonValue& value) {
    // A JSON number passes through unchanged, and text like "12.5" reads 12.5.
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double v = value.toString().toDouble(&ok);
    return ok ? v : 0.0;
}

QString serialOf(const QString& uniqueId) {
    // The serial is the part before the first underscore, e.g. "A17_300" gives "A17"; an ID
    // without an underscore is its own serial.
    const int underscore = uniqueId.indexOf(QLatin1Char('_'));
    return underscore < 0 ? uniqueId : uniqueId.left(underscore);
}


// One document per recording: the documents of builders that name the same recording are
// joined, the first builder's keys and first occurrence of each channel tag kept.
void joinInto(QJsonObject& into, const QJsonObject& other) {
    // Channels are merged by tag: a tag already in `into` keeps its entry and the one from `other`
    // is dropped, so tags Ex, Ey joined with Ey, Hx give Ex, Ey, Hx.
    QJsonObject chconfig = into.value(QStringLiteral("chconfig")).toObject();
    QJsonArray chans = chconfig.value(QStringLiteral("chans")).toArray();
    QSet<QString> tags;
    for (const QJsonValue& c : chans)
        tags.insert(c.toObject().value(QStringLiteral("tag")).toString());
    const QJsonArray extra =
        other.value(QStringLiteral("chconfig")).toObject().value(QStringLiteral("chans")).toArray();
    for (const QJsonValue& c : extra) {
        const QString tag = c.toObject().value(QStringLiteral("tag")).toString();
        if (tags.contains(tag))
            continue;
        tags.insert(tag);
        chans.append(c);
    }
    chconfig.insert(QStringLiteral("chans"), chans);
    into.insert(QStringLiteral("chconfig"), chconfig);

    // Layout keys merge the same way, with `into` winning on a clash.
    QJsonObject layout = into.value(QStringLiteral("layout")).toObject();
    const QJsonObject otherLayout = other.value(QStringLiteral("layout")).toObject();
    for (auto it = otherLayout.begin(); it != otherLayout.end(); ++it)
        if (!layout.contains(it.key()))
            layout.insert(it.key(), it.value());
    if (!layout.isEmpty())
        into.insert(QStringLiteral("layout"), layout);
    // By now "chconfig" is always in `into`, so this pass cannot replace the merged channel list;
    // it only adds top-level keys that `into` lacks.
    for (auto it = other.begin(); it != other.end(); ++it)
        if (!into.contains(it.key()))
            into.insert(it.key(), it.value());
}

} // namespace

V3xpbinJSONReader::V3xpbinJSONReader(ProcmetaData& data, const QJsonObject& json) : ProcmetaReader(data) {
    // Called from this constructor, parseJson resolves to this class's override.
    parseJson(json);
}

void V3xpbinJSONReader::parseJson(const QJsonObject& json) {
    // The record is marked as loaded, as version 1 and as legacy before parsing; constructJson
    // later writes these values into the rebuilt document.
    m_data.version = 1;
    m_data.loadFailed = false;
    m_data.fromLegacyFormat = true;
    // General info must come first, since the channel step reads referenceType, hasRemote, hzType
    // and processStop from it.
    parseGeneralInfoFromV3xpbin(json);
    parseRecInfoFromV3xpbin(json);
}

void V3xpbinJSONReader::parseGeneralInfoFromV3xpbin(const QJsonObject& json) {
    ProcmetaData& d = m_data;
    // The site name is read from "title", not "processed_site_name".
    d.processedSiteName = str(json, "title");
    d.notes = str(json, "notes");
    d.status = str(json, "status");
    d.uuid = str(json, "uuid");
    parseTimingInfo(json);
    parseCombFilterInfo(json);
    // The reference kind is read from "reference" here, while the rebuilt document stores it under
    // "reference_type".
    parseReferenceInfo(QStringLiteral("reference"), json);
    parseRobustInfo(json);

    const QJsonObject localE = obj(json, kLocalE);
    // Missing coordinates read 0.
    d.location = QGeoCoordinate(localE.value(QStringLiteral("lat")).toDouble(),
                                localE.value(QStringLiteral("lon")).toDouble(),
                                localE.value(QStringLiteral("elev")).toDouble());
    // Any non-empty ID among "REx", "RHx" and "Rx" marks a remote; the same three keys choose the
    // remote recording later, so a remote always has a key.
    if (!str(json, "REx").isEmpty())
        d.hasRemote = true;
    else if (!str(json, "RHx").isEmpty())
        d.hasRemote = true;
    else
        d.hasRemote = !str(json, "Rx").isEmpty();

    // Hz is present when "Hz" is non-empty; equal Ex and Hx IDs mean both come from one recording,
    // so Hz sits on the primary station.
    if (str(json, "Hz").isEmpty())
        d.hzType = HZ_NONE;
    else
        d.hzType = str(json, "Ex") == str(json, "Hx") ? HZ_PRIMARY_STATION : HZ_MAGNETIC_STATION;

    const QJsonValue supported = json.value(QStringLiteral("isSupportedProcess"));
    // A missing or null value means supported; a value that is not a boolean reads false.
    d.isSupportedProcess = (supported.isUndefined() || supported.isNull()) ? true : supported.toBool(false);
    d.processType = json.value(QStringLiteral("process_type")).toInt();
    // Calibration counts as used only for process types 0 and 1.
    d.calibrationUsed = d.processType == 0 || d.processType == 1;
}

void V3xpbinJSONReader::parseTimingInfo(const QJsonObject& json) {
    ProcmetaData& d = m_data;
    // The zone name comes from the local E layout.
    d.timeZoneName = str(obj(json, kLocalE), "timezone");
    const QByteArray zoneId = d.timeZoneName.toLatin1();
    // An empty id would give the system's zone, not the site's.
    d.timeZone = zoneId.isEmpty() ? QTimeZone() : QTimeZone(zoneId);
    // Runs after the zone is set, since the offset check below evaluates the zone at processStart.
    parseProcessTimes(json);
    d.localTime = 0;
    d.timeZoneOffset = 0;
    // Only a document with a "timezone" key has its offset read; otherwise offset 0 and GPS time
    // stay. A mismatch with the zone's own offset at the process start only warns.
    if (json.contains(QStringLiteral("timezone"))) {
        d.timeZoneOffset = json.value(QStringLiteral("time_zone_offset")).toInt();
        const int zoneOffset = d.timeZone.isValid() ? d.timeZone.offsetFromUtc(d.processStart) : 0;
        if (zoneOffset != d.timeZoneOffset)
            qWarning() << "Warning: Timezone offset miss matching primary site" << zoneOffset << d.timeZoneOffset;
        // Only the exact text "Local Time" selects local time.
        if (str(json, "timezone") == QLatin1String("Local Time"))
            d.localTime = 1;
    }
    d.localTimeText = d.localTime == 0 ? QStringLiteral("GPS") : QStringLiteral("Local Time");
}

void V3xpbinJSONReader::parseRecInfoFromV3xpbin(const QJsonObject& json) {
    ProcmetaData& d = m_data;
    // Returns the component's entry, inserting a default one first when none exists.
    auto rec = [&d](ProcessingComponents c) -> ChannelProcessInfo& {
        if (!d.channels.contains(c))
            d.channels.insert(c, ChannelProcessInfo());
        return d.channels[c];
    };
    // All seven entries are created up front, so every component has a channel record even when
    // the document names no tag for it.
    for (ProcessingComponents c : {Ex, Ey, Hx, Hy, Hz, Rx, Ry})
        rec(c);

    // 1. The remote recording and its layout.
    QString remoteKey;
    QString remoteLayoutKey;
    // The keys are checked in this order and the first non-empty one wins: a remote magnetic
    // recording before a remote electric one, then the plain "Rx".
    const std::array<std::pair<const char*, const char*>, 3> remotes{
        {{"RHx", "remote_h"}, {"REx", "remote_e"}, {"Rx", "remote"}}};
    for (const auto& r : remotes) {
        if (!str(json, r.first).isEmpty()) {
            remoteKey = QLatin1String(r.first);
            remoteLayoutKey = QLatin1String(r.second);
            break;
        }
    }
    // 2. Electrode values.
    const QJsonObject exEyLayout = obj(json, QStringLiteral("local_ExEy_layout"));
    // Electrode values come from "local_ExEy_layout" when present, else from the local E layout;
    // the Ex and Ey tags are read only from "local_ExEy_layout".
    const QJsonObject electrodes = exEyLayout.isEmpty() ? obj(json, kLocalE) : exEyLayout;
    const QJsonObject localE = obj(json, kLocalE);
    const QJsonObject localH = obj(json, kLocalH);

    // 3. Unique IDs.
    const QString primaryId = str(json, "Ex");
    const QString magneticId = str(json, "Hx");
    // Without a remote, the reference recording is the local one of the reference kind: primary
    // for electric, magnetic for magnetic, each with its layout.
    QString referenceId = d.referenceType == REFERENCE_MAGNETIC ? magneticId : primaryId;
    QString referenceLayoutKey = d.referenceType == REFERENCE_MAGNETIC ? kLocalH : kLocalE;
    if (d.hasRemote) {
        // hasRemote implies that one of the three remote keys was found, so remoteKey is set here.
        referenceId = json.value(remoteKey).toString();
        referenceLayoutKey = remoteLayoutKey;
    }

    // 4. Instruments.
    for (ProcessingComponents c : {Ex, Ey})
        rec(c).channelInfo.instrumentId = serialOf(primaryId);
    for (ProcessingComponents c : {Hx, Hy, Hz})
        rec(c).channelInfo.instrumentId = serialOf(magneticId);
    for (ProcessingComponents c : {Rx, Ry})
        rec(c).channelInfo.instrumentId = serialOf(referenceId);

    // 5., 6. Electric channels.
    const struct {
        ProcessingComponents c;
        const char *tag, *ac, *dc, *resistPos, *resistNeg, *distPos, *distNeg;
    } electrics[] = {
        {Ex, "Ex", "AC_X", "DC_X", "Measured_Pot_Resist_N", "Measured_Pot_Resist_S", "Pot_Dist_N", "Pot_Dist_S"},
        {Ey, "Ey", "AC_Y", "DC_Y", "Measured_Pot_Resist_E", "Measured_Pot_Resist_W", "Pot_Dist_E", "Pot_Dist_W"}};
    // Layout type 2 marks point dipoles.
    const bool pointDipoles = electrodes.value(QStringLiteral("Layout_Type")).toInt() == 2;
    for (const auto& e : electrics) {
        ChannelInfo& info = rec(e.c).channelInfo;
        info.tag = str(exEyLayout, e.tag);
        info.channelType = CHANNEL_TYPE_ELECTRIC;
        // AC and DC potentials are read only when present; otherwise earlier values are kept.
        if (localE.contains(QLatin1String(e.ac)))
            info.acPotential = localE.value(QLatin1String(e.ac)).toDouble();
        if (localE.contains(QLatin1String(e.dc)))
            info.dcPotential = localE.value(QLatin1String(e.dc)).toDouble();
        // The resistances and distances are text fields parsed by textNumber; the "N" and "S"
        // electrodes belong to Ex, "E" and "W" to Ey.
        info.positiveResistance = textNumber(electrodes.value(QLatin1String(e.resistPos)));
        info.negativeResistance = textNumber(electrodes.value(QLatin1String(e.resistNeg)));
        info.dipoleLengthPositive = textNumber(electrodes.value(QLatin1String(e.distPos)));
        info.dipoleLengthNegative = textNumber(electrodes.value(QLatin1String(e.distNeg)));
        // 7.
        if (pointDipoles) {
            // Point dipoles replace the measured distances with 0.5 on each side, a total length
            // of 1.
            info.dipoleLengthPositive = 0.5;
            info.dipoleLengthNegative = 0.5;
        }
    }

    // 8., 9. Magnetic channels and their group.
    for (ProcessingComponents c : {Hx, Hy, Hz})
        rec(c).channelInfo.channelType = CHANNEL_TYPE_MAGNETIC;
    int magneticAzimuthColumn = -1;
    const QString localGroup = str(json, "magGroup_local");
    const bool hasHz = d.hzType != HZ_NONE;
    // The named groups fix the tags, H1 to H3 or H4 to H6, and without Hz the Hz record repeats
    // Hy's tag. Any other group name leaves the tags unchanged and the magnetic azimuth column at
    // -1, so no magnetic azimuth is read later.
    if (localGroup == QLatin1String("H1H2H3") || localGroup == QLatin1String("H4H5H6")) {
        const bool low = localGroup == QLatin1String("H1H2H3");
        rec(Hx).channelInfo.tag = low ? QStringLiteral("H1") : QStringLiteral("H4");
        rec(Hy).channelInfo.tag = low ? QStringLiteral("H2") : QStringLiteral("H5");
        rec(Hz).channelInfo.tag = hasHz ? (low ? QStringLiteral("H3") : QStringLiteral("H6")) : rec(Hy).channelInfo.tag;
        // The H1 to H3 sensors have their own azimuth in the layout, as H4 to H6 do.
        magneticAzimuthColumn = low ? RecordingDataCol::H1Azimuth : RecordingDataCol::H4Azimuth;
    } else if (localGroup == QLatin1String("ManualHChannels")) {
        const QJsonObject manual = obj(json, QStringLiteral("manualMagGroup_local"));
        rec(Hx).channelInfo.tag = str(manual, "Hx");
        rec(Hy).channelInfo.tag = str(manual, "Hy");
        const QString manualHz = str(manual, "Hz");
        // A manual group without an Hz tag repeats Hy's tag for Hz.
        rec(Hz).channelInfo.tag = manualHz.isEmpty() ? rec(Hy).channelInfo.tag : manualHz;
    }

    // 10. Sensors named in the magnetic layout.
    auto setSensor = [&localH](ChannelInfo& info) {
        // The type comes from the "<tag>_Type_Name" entry of the local H layout, e.g.
        // "H1_Type_Name" for tag H1; sensorTableName clamps an out-of-range index to row 0.
        info.sensorTypeIndex = VeltropUtil::getSensorTypeFromName(
            localH.value(info.tag + QStringLiteral("_Type_Name")).toString());
        info.sensorName = sensorTableName(info.sensorTypeIndex);
    };
    for (ProcessingComponents c : {Hx, Hy, Hz})
        setSensor(rec(c).channelInfo);

    // 11. Reference channels.
    int referenceAzimuthColumn = -1;
    // An electric reference reuses Ex's and Ey's tags without a remote, or takes them from
    // "remote_ExEy_layout" with one; either way its azimuth comes from the E1 column.
    if (d.referenceType == REFERENCE_ELECTRIC) {
        rec(Rx).channelInfo.channelType = CHANNEL_TYPE_ELECTRIC;
        rec(Ry).channelInfo.channelType = CHANNEL_TYPE_ELECTRIC;
        if (!d.hasRemote) {
            rec(Rx).channelInfo.tag = rec(Ex).channelInfo.tag;
            rec(Ry).channelInfo.tag = rec(Ey).channelInfo.tag;
        } else {
            const QJsonObject remote = obj(json, QStringLiteral("remote_ExEy_layout"));
            rec(Rx).channelInfo.tag = str(remote, "Ex");
            rec(Ry).channelInfo.tag = str(remote, "Ey");
        }
        referenceAzimuthColumn = RecordingDataCol::E1Azimuth;
    } else {
        rec(Rx).channelInfo.channelType = CHANNEL_TYPE_MAGNETIC;
        rec(Ry).channelInfo.channelType = CHANNEL_TYPE_MAGNETIC;
        // A magnetic reference without a remote reuses Hx's and Hy's tags and leaves the azimuth
        // column at -1. With a remote the group decides tags and column, and a manual group sets
        // the tags only.
        if (!d.hasRemote) {
            rec(Rx).channelInfo.tag = rec(Hx).channelInfo.tag;
            rec(Ry).channelInfo.tag = rec(Hy).channelInfo.tag;
        } else {
            const QString remoteGroup = str(json, "magGroup_remote");
            if (remoteGroup == QLatin1String("H1H2H3")) {
                rec(Rx).channelInfo.tag = QStringLiteral("H1");
                rec(Ry).channelInfo.tag = QStringLiteral("H2");
                referenceAzimuthColumn = RecordingDataCol::H1Azimuth;
            } else if (remoteGroup == QLatin1String("H4H5H6")) {
                rec(Rx).channelInfo.tag = QStringLiteral("H4");
                rec(Ry).channelInfo.tag = QStringLiteral("H5");
                referenceAzimuthColumn = RecordingDataCol::H4Azimuth;
            } else if (remoteGroup == QLatin1String("ManualHChannels")) {
                const QJsonObject manual = obj(json, QStringLiteral("manualMagGroup_remote"));
                rec(Rx).channelInfo.tag = str(manual, "Hx");
                rec(Ry).channelInfo.tag = str(manual, "Hy");
            }
        }
        // Sensors are set only for magnetic references.
        setSensor(rec(Rx).channelInfo);
        setSensor(rec(Ry).channelInfo);
    }

    // 12. The three recording documents, rebuilt.
    const QDateTime stop = d.processStop;
    // Each builder is given a recording's ID, the panel number from the document, the process stop
    // time, the recording's layout object and the ChannelInfo of its components.
    RecDataItemIO primaryBuilder(primaryId, json.value(QStringLiteral("e_panelid")).toInt(), stop, localE,
                                 {rec(Ex).channelInfo, rec(Ey).channelInfo});
    RecDataItemIO magneticBuilder(magneticId, json.value(QStringLiteral("h_panelid")).toInt(), stop, localH,
                                  {rec(Hx).channelInfo, rec(Hy).channelInfo, rec(Hz).channelInfo});
    RecDataItemIO referenceBuilder(referenceId, json.value(QStringLiteral("r_panelid")).toInt(), stop,
                                   obj(json, referenceLayoutKey), {rec(Rx).channelInfo, rec(Ry).channelInfo});

    // Builders of one recording (a single-station site: primary and magnetic, or a local
    // reference) would give two rows of which one is lost, and a rebuilt document that
    // splits the recording's channels: they share one document instead.
    std::array<QJsonObject, 3> documents{primaryBuilder.json(), magneticBuilder.json(), referenceBuilder.json()};
    // Example: a single-station site with an electric local reference gives one ID for all three
    // roles. documents[0] absorbs the channels of the other two, and both of those are then
    // replaced by the merged copy.
    std::array<QString, 3> ids;
    for (size_t i = 0; i < documents.size(); ++i)
        ids[i] = uniqueIdOf(documents[i]);
    // Later documents with the same ID are joined into each document and then replaced by the
    // result, so every role of one recording holds the same document; a later i joins identical
    // documents and adds nothing.
    for (size_t i = 0; i < documents.size(); ++i) {
        for (size_t j = i + 1; j < documents.size(); ++j) {
            if (ids[j] == ids[i] && !documents[j].isEmpty())
                joinInto(documents[i], documents[j]);
        }
        for (size_t j = i + 1; j < documents.size(); ++j)
            if (ids[j] == ids[i])
                documents[j] = documents[i];
    }
    // These IO objects, built over the joined documents, supply the "primary", "magnetic" and
    // "reference" documents to constructJson.
    RecDataItemIO primaryIo(documents[0], true);
    RecDataItemIO magneticIo(documents[1], true);
    RecDataItemIO referenceIo(documents[2], true);

    // 13.-15. One row per recording.
    std::array<RecordingDataItem*, 3> rows{};
    for (size_t i = 0; i < documents.size(); ++i) {
        // A row already held under the ID, from an earlier role here or a previous read, is
        // reused; otherwise a new row is adopted. Because the held row is checked first,
        // addRecording never deletes a row here, and roles sharing an ID share one row.
        RecordingDataItem* held = d.recordingItems.value(ids[i], nullptr);
        rows[i] = held ? held : addRecording(ids[i], newRecordingRow(documents[i], true), documents[i]);
    }
    const struct {
        size_t role;
        std::initializer_list<ProcessingComponents> components;
    } roles[] = {{0, {Ex, Ey}}, {1, {Hx, Hy, Hz}}, {2, {Rx, Ry}}};
    for (const auto& r : roles) {
        // The ID is read back from the row, so components map to the ID as the row stores it; each
        // rows entry is a held or newly built row, never null.
        const QString id = rows[r.role]->data(RecordingDataCol::UniqueID, Qt::DisplayRole).toString();
        for (ProcessingComponents c : r.components) {
            d.recordingIds.insert(c, id);
            rec(c).recordingId = id;
        }
    }

    // 16.-18. Azimuths as the recordings store them.
    auto azimuthOf = [this](ProcessingComponents c, int column) {
        return recordingData(c, column, Qt::DisplayRole).toDouble();
    };
    // The E1 azimuth of the primary row serves Ex and Ey alike.
    const double electricAzimuth = azimuthOf(Ex, RecordingDataCol::E1Azimuth);
    rec(Ex).azimuth = electricAzimuth;
    rec(Ey).azimuth = electricAzimuth;
    // Manual magnetic groups skip this and keep their default azimuth.
    if (magneticAzimuthColumn >= 0) {
        const double a = azimuthOf(Hx, magneticAzimuthColumn);
        for (ProcessingComponents c : {Hz, Hy, Hx})
            rec(c).azimuth = a;
    }
    if (referenceAzimuthColumn >= 0) {
        const double a = azimuthOf(Rx, referenceAzimuthColumn);
        rec(Ry).azimuth = a;
        rec(Rx).azimuth = a;
    }

    // 19.
    constructJson(primaryIo, magneticIo, referenceIo);
}

// Builds a document in the layout ProcmetaVer1Reader reads, taking from the finished record the
// tags, azimuths and calibration files of each component through getChannelInfo, plus the general
// fields and the three recording documents of the IO objects. It relies on parseRecInfoFromV3xpbin
// having filled every channel record first.
void V3xpbinJSONReader::constructJson(RecDataItemIO& primary, RecDataItemIO& magnetic, RecDataItemIO& reference) {
    const ProcmetaData& d = m_data;
    auto info = [&d](ProcessingComponents c) { return d.getChannelInfo(c); };

    QJsonObject layout;
    const struct {
        ProcessingComponents c;
        const char* key;
    } tags[] = {{Ex, "Ex"}, {Ey, "Ey"}, {Hx, "Hx"}, {Hy, "Hy"}, {Hz, "Hz"}, {Rx, "Rx"}, {Ry, "Ry"}};
    // Each of the seven components writes its tag under its own name, even an empty tag.
    for (const auto& t : tags)
        layout.insert(QLatin1String(t.key), info(t.c).channelInfo.tag);
    layout.insert(QStringLiteral("e_azimuth"), info(Ex).azimuth);
    layout.insert(QStringLiteral("h_azimuth"), info(Hx).azimuth);
    layout.insert(QStringLiteral("r_azimuth"), info(Rx).azimuth);

    QJsonObject calibration;
    calibration.insert(QStringLiteral("pri_rxcal"), info(Ex).receiverCalFile);
    calibration.insert(QStringLiteral("mag_rxcal"), info(Hx).receiverCalFile);
    calibration.insert(QStringLiteral("ref_rxcal"), info(Rx).receiverCalFile);
    for (const auto& t : tags) {
        // Ex and Ey are skipped here and written below with empty sensor calibrations and serial
        // 0.
        if (t.c == Ex || t.c == Ey)
            continue;
        calibration.insert(QLatin1String(t.key) + QStringLiteral("_scal"), info(t.c).sensorCalFile);
    }
    calibration.insert(QStringLiteral("Ex_scal_serial"), 0);
    calibration.insert(QStringLiteral("Ey_scal_serial"), 0);
    calibration.insert(QStringLiteral("Ex_scal"), QString());
    calibration.insert(QStringLiteral("Ey_scal"), QString());

    QJsonObject json;
    json.insert(QStringLiteral("layout"), layout);
    json.insert(QStringLiteral("calibration"), calibration);
    // No filter is written as 0, which parseCombFilterInfo reads back as none; 50 and 60 are kept.
    json.insert(QStringLiteral("comb_filter"), (d.combFilter == 50 || d.combFilter == 60) ? int(d.combFilter) : 0);
    json.insert(QStringLiteral("hasRemote"), d.hasRemote);
    json.insert(QStringLiteral("processed_site_name"), d.processedSiteName);
    json.insert(QStringLiteral("process_type"), d.processType);
    json.insert(QStringLiteral("reference_type"),
                d.referenceType == REFERENCE_MAGNETIC ? QStringLiteral("magnetic") : QStringLiteral("electric"));
    json.insert(QStringLiteral("robust_max_rejection_ratio"), double(d.robustMaxRejectionRatio));
    // The robust settings are written in the fine-pass form, which parseRobustInfo reads through
    // its threshold branch.
    json.insert(QStringLiteral("robust_fine_pass_enabled"), d.robustEnabled);
    json.insert(QStringLiteral("robust_quality_threshold"), double(d.robustThreshold));
    json.insert(QStringLiteral("robust_type_id"), int(d.robustTypeId));
    // Times are written as 32-bit seconds since 1970.
    json.insert(QStringLiteral("start"), qint32(d.processStart.toSecsSinceEpoch()));
    json.insert(QStringLiteral("stop"), qint32(d.processStop.toSecsSinceEpoch()));
    // processDateTime is written only when valid; the Ver1 reader reads it only when the key
    // exists.
    if (d.processDateTime.isValid())
        json.insert(QStringLiteral("processDateTime"), qint64(d.processDateTime.toSecsSinceEpoch()));
    json.insert(QStringLiteral("processOrvantaVersion"), d.programVersion);
    json.insert(QStringLiteral("status"), d.status);
    json.insert(QStringLiteral("time_elapsed"), qint32(d.timeElapsed));
    // Any non-zero localTime writes "local_time", which the Ver1 reader treats as local because it
    // is not "UTC".
    json.insert(QStringLiteral("time_zone"), d.localTime != 0 ? QStringLiteral("local_time") : QStringLiteral("UTC"));
    json.insert(QStringLiteral("time_zone_offset"), d.timeZoneOffset);
    json.insert(QStringLiteral("uuid"), d.uuid);
    // version is 1 here, set by parseJson, so the Ver1 reader accepts the document.
    json.insert(QStringLiteral("version"), d.version);
    if (d.fromLegacyFormat)
        json.insert(QStringLiteral("fromLegacyFormat"), true);
    json.insert(QStringLiteral("primary"), primary.json());
    json.insert(QStringLiteral("magnetic"), magnetic.json());
    json.insert(QStringLiteral("reference"), reference.json());
    json.insert(QStringLiteral("notes"), d.notes);
    // HzType is always written, so a re-read takes it as stored instead of inferring it from the
    // layout.
    json.insert(QStringLiteral("HzType"), int(d.hzType));
    // The document is stored last, replacing any earlier jsonObj.
    m_data.jsonObj = json;
}
