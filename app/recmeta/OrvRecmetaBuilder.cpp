/*
 * The constructor converts the referenced document in a fixed order. For document version 4 or
 * below it adds "channel_map"; for 5 or below it adds the commercial name. It then copies the
 * statistics from the folder and finally rewrites "layout" and "chconfig". QJsonObject is a value
 * type, so each step reads a sub-object, edits the copy and inserts it back; an edit without the
 * final insert is lost. The static helpers are also called by the upgrader.
 */
#include "recmeta/OrvRecmetaBuilder.h"

#include "common/VeltropUtil.h"
#include "maps/GeonamesCity.h"
#include "recmeta/RecmetaJson.h"
#include "recmeta/StatsFileReader.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/recording/ChannelMap.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
const QString kLayout = QStringLiteral("layout");
const QString kTiming = QStringLiteral("timing");
const QString kChconfig = QStringLiteral("chconfig");
const QString kChans = QStringLiteral("chans");

// Receiver table fields are fixed-size char arrays. qstrnlen reads at most `size` bytes, so a
// field that fills its array without a terminator still gives a bounded string.
QString tableText(const char* text, std::size_t size) {
    return QString::fromLatin1(text, static_cast<int>(qstrnlen(text, static_cast<uint>(size))));
}
} // namespace

OrvRecmetaBuilder::OrvRecmetaBuilder(const QString& folder, QJsonObject& json) : m_json(json) {
    const int version = RecmetaJson::version(m_json);
    if (version <= 4)
        constructMappingObject();
    if (version <= 5)
        storeCommercialName(m_json);
    extractStatsInfo(folder);
    updateLayoutToOrvantaFormat();
}

QJsonArray OrvRecmetaBuilder::mappingFromPanelId(int panelId) {
    ChannelMap map;
    // One entry per tag, in the order getChannelTagList gives, each with the index the map holds
    // for that tag.
    map.loadFromPanelID(panelId);
    QJsonArray mapping;
    for (const std::string& tag : map.getChannelTagList()) {
        QJsonObject entry;
        entry.insert(QStringLiteral("tag"), QString::fromStdString(tag));
        entry.insert(QStringLiteral("idx"), map[tag]);
        mapping.append(entry);
    }
    return mapping;
}

void OrvRecmetaBuilder::storeCommercialName(QJsonObject& document) {
    const QString model = RecmetaJson::asString(document.value(QStringLiteral("receiver_model")));
    const ReceiverTypes type = findReceiverType(model.toStdString());
    // findReceiverType signals an unknown model with a value of RECEIVER_TYPE_COUNT or more. The
    // check must come before receiverArray is indexed.
    if (type >= RECEIVER_TYPE_COUNT) {
        qWarning().noquote() << "Receiver model" << model
                             << "is not in the receiver table; receiver_commercial_name is left as it was";
        return;
    }
    document.insert(QStringLiteral("receiver_commercial_name"),
                    tableText(receiverArray[type].commercialName, sizeof receiverArray[type].commercialName));
}

void OrvRecmetaBuilder::applyNearestCity(QJsonObject& layout) {
    const GeonamesCity* cities = GeonamesCity::instance();
    if (!cities->isLoaded() || cities->cities().empty())
        return;
    // x holds the longitude and y the latitude.
    WGS84_Location where;
    where.x = RecmetaJson::asDouble(layout.value(QStringLiteral("lon")));
    where.y = RecmetaJson::asDouble(layout.value(QStringLiteral("lat")));
    const Geoname city = cities->getNearestCity(where);
    // The time zone is always written. Country and closest city are written only for a zone other
    // than UTC or GPS; otherwise any earlier values are left in place.
    const QString zone = VeltropUtil::validateTimeZone(city.timeZone);
    layout.insert(QStringLiteral("timezone"), zone);
    if (zone != QLatin1String("UTC") && zone != QLatin1String("GPS")) {
        layout.insert(QStringLiteral("country"), city.countryCode);
        layout.insert(QStringLiteral("closest_city"), city.asciiName);
    }
}

void OrvRecmetaBuilder::writeElectricLayoutKeys(QJsonObject& layout, const QString& tag, const QJsonObject& entry) {
    // Keys carry the channel tag. Example: tag "E1" writes "Pot_Dist_E1_Pos" from length1 and
    // "Measured_Pot_Resist_E1_Neg" from pot_n.
    layout.insert(QStringLiteral("Pot_Dist_%1_Pos").arg(tag), RecmetaJson::asDouble(entry.value("length1")));
    layout.insert(QStringLiteral("Pot_Dist_%1_Neg").arg(tag), RecmetaJson::asDouble(entry.value("length2")));
    layout.insert(QStringLiteral("Measured_Pot_Resist_%1_Pos").arg(tag), RecmetaJson::asDouble(entry.value("pot_p")));
    layout.insert(QStringLiteral("Measured_Pot_Resist_%1_Neg").arg(tag), RecmetaJson::asDouble(entry.value("pot_n")));
}

void OrvRecmetaBuilder::constructMappingObject() {
    QJsonObject channelMap;
    channelMap.insert(QStringLiteral("mapping"),
                      mappingFromPanelId(RecmetaJson::asInt(m_json.value(QStringLiteral("panelid")))));
    // Mapping version 1; the upgrader's own channel map carries no version key.
    channelMap.insert(QStringLiteral("version"), 1);
    channelMap.insert(QStringLiteral("receiver_model"), m_json.value(QStringLiteral("receiver_model")));
    m_json.insert(QStringLiteral("channel_map"), channelMap);
}

void OrvRecmetaBuilder::extractStatsInfo(const QString& folder) {
    StatsFileReader::copyStatsInto(folder, m_json);
}

void OrvRecmetaBuilder::updateLayoutToOrvantaFormat() {
    QJsonObject layout = m_json.value(kLayout).toObject();
    const QJsonObject timing = m_json.value(kTiming).toObject();

    // Each pair maps a layout key to the timing key it is copied from. A timing key that is absent
    // removes the layout key, so a stale position cannot survive.
    const std::pair<const char*, const char*> position[] = {
        {"lat", "gps_lat"}, {"lon", "gps_lon"}, {"elev", "gps_alt"}};
    for (const auto& [to, from] : position) {
        if (timing.contains(QLatin1String(from)))
            layout.insert(QLatin1String(to), timing.value(QLatin1String(from)));
        else
            layout.remove(QLatin1String(to));
    }
    layout.insert(QStringLiteral("elecFilterType"), 0);
    // Runs after the position is copied, so the nearest city is looked up from the new lat and
    // lon.
    applyNearestCity(layout);

    QJsonObject chconfig = m_json.value(kChconfig).toObject();
    const QJsonArray chans = chconfig.value(kChans).toArray();
    QJsonArray converted;
    for (const QJsonValue& value : chans) {
        // Entries are rebuilt in order. Every entry gets polInv false; entries that are neither E
        // nor M get nothing else.
        QJsonObject entry = value.toObject();
        entry.insert(QStringLiteral("polInv"), false);
        const QString tag = RecmetaJson::asString(entry.value(QStringLiteral("tag")));
        const QString kind = RecmetaJson::asString(entry.value(QStringLiteral("ty")));
        if (kind == QLatin1String("E")) {
            writeElectricLayoutKeys(layout, tag, entry);
        } else if (kind == QLatin1String("M")) {
            // The layout keeps the configured type, name and serial, taken before the entry may be
            // switched to the detected sensor below.
            layout.insert(QStringLiteral("%1_Type").arg(tag), RecmetaJson::asInt(entry.value("type")));
            layout.insert(QStringLiteral("%1_Type_Name").arg(tag), RecmetaJson::asString(entry.value("type_name")));
            layout.insert(QStringLiteral("%1_Serial").arg(tag), RecmetaJson::asInt(entry.value("serial")));
            const QString detected = VeltropUtil::deduceDetectedSensor(entry);
            entry.insert(QStringLiteral("type_name_detected"), detected);
            // type_configured saves the configured type before a possible overwrite.
            entry.insert(QStringLiteral("type_configured"), RecmetaJson::asInt(entry.value("type")));
            // The entry switches to the detected sensor only when the names differ and the
            // detected sensor has digital communication enabled.
            if (entry.value(QStringLiteral("type_name")) != QJsonValue(detected) &&
                VeltropUtil::digitalComEnabled(detected)) {
                entry.insert(QStringLiteral("type_name"), detected);
                entry.insert(QStringLiteral("type"), VeltropUtil::getSensorTypeFromName(detected));
            }
        }
        converted.append(entry);
    }
    // Both edited copies are written back here; without these inserts the conversion above has no
    // effect.
    chconfig.insert(kChans, converted);
    m_json.insert(kChconfig, chconfig);

    layout.insert(QStringLiteral("isOrvantaFormat"), true);
    m_json.insert(kLayout, layout);
    // Records the running application's version as the program version of the document.
    m_json.insert(QStringLiteral("orvanta_version"), QCoreApplication::applicationVersion());
}
