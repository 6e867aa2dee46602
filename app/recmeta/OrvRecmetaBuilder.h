#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Converts a receiver's metadata document, in place, into the program's own shape: the
// position, time zone, nearest city and per-channel values in "layout", a "channel_map"
// for the oldest front panels, the statistics extremes, the detected sensors and the
// program version. Reads only the folder's "stats" file and the loaded city list; writes
// nothing, throws nothing.
class OrvRecmetaBuilder {
public:
    OrvRecmetaBuilder(const QString& folder, QJsonObject& json);

    // Shared with the upgrader, which fills the same keys for older documents.
    // The tags and indexes of the built-in front panel `panelId` (empty for an unknown id).
    static QJsonArray mappingFromPanelId(int panelId);
    // "receiver_commercial_name" from the receiver table; a model without a row leaves the
    // key as it was and logs a warning.
    static void storeCommercialName(QJsonObject& document);
    // Time zone, country and nearest city from the loaded city list; nothing when the list
    // is not loaded or empty.
    static void applyNearestCity(QJsonObject& layout);
    // "Pot_Dist_%1_Pos/Neg" and "Measured_Pot_Resist_%1_Pos/Neg" from an electric entry.
    static void writeElectricLayoutKeys(QJsonObject& layout, const QString& tag, const QJsonObject& entry);

private:
    void constructMappingObject();
    void extractStatsInfo(const QString& folder);
    void updateLayoutToOrvantaFormat();

    QJsonObject& m_json;
};
