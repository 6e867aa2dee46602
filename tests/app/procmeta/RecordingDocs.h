/*
 * Builds a recording metadata document in memory for tests. json() fills a SyntheticRecording with
 * the instrument, start, position and channels, then takes its recmeta JSON and writes
 * layout.timezone. The edit hooks can reshape that result before it is converted to a QJsonObject.
 * id() gives the name such a recording goes by.
 */
#pragma once

// Recording metadata documents as processing metadata embeds them, made in memory from a
// synthetic recording's current document.
#include "support/SyntheticRecording.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace procmetatest {

struct RecordingDoc {
    std::string instid = "10128";
    uint32_t start = 1600000000;
    std::string timezone = "UTC";
    double lat = 49.25, lon = -123.25, elev = 87.5;
    // (channel index, tag); E tags are electric.
    std::vector<std::pair<int, std::string>> channels = {{0, "E1"}, {1, "E2"}, {2, "H1"}, {3, "H2"}, {4, "H3"}};
    // Called on each channel right after it is added, in the order of channels; when empty the
    // channels stay as added.
    std::function<void(orvtest::SyntheticChannel&)> editChannel;
    // Runs last, after layout.timezone is written, so it can replace or remove any key, that one
    // included.
    std::function<void(nlohmann::json&)> edit;

    // Instrument id, an underscore, then the start in UTC as yyyy-MM-dd-HHmmss.
    QString id() const {
        return QString::fromStdString(instid) + "_" +
               QDateTime::fromSecsSinceEpoch(start, Qt::UTC).toString("yyyy-MM-dd-HHmmss");
    }

    QJsonObject json() const {
        orvtest::SyntheticRecording rec("");
        rec.instrumentId = instid;
        rec.start = start;
        rec.latitude = lat;
        rec.longitude = lon;
        rec.altitude = elev;
        for (const auto& c : channels) {
            auto& ch = rec.addChannel(c.first, c.second);
            if (editChannel)
                editChannel(ch);
        }
        nlohmann::json j = rec.recmetaJson();
        j["layout"]["timezone"] = timezone;
        if (edit)
            edit(j);
        // The text round trip moves the nlohmann object into Qt's JSON types; text that is not a
        // JSON object yields an empty QJsonObject.
        const std::string text = j.dump();
        return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    }
};

} // namespace procmetatest

#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
