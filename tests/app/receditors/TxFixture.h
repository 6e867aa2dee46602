#pragma once

// CSAMT, JEX and TDEM recording folders with transmitter schedules and layouts, loaded into the
// real recording model.

#include "ReceditorsFixture.h"

#include "support/SyntheticTxSchedule.h"

#include <QPersistentModelIndex>

namespace receditorstest {

class TxFixture : public RecordingFixture {
protected:
    static constexpr uint32_t kStart = 1600000000u;

    // A CSAMT receiver recording (E1, E2, H1-H3) from start to start + duration.
    orvtest::SyntheticRecording& csamt(const std::string& station, uint32_t start, uint32_t duration,
                                       const std::vector<float>& schedule = {}, const std::string& rx = "ZMK03") {
        orvtest::SyntheticRecording& r = recording(station, CSAMT);
        r.start = start;
        r.durationSeconds = duration;
        r.receiverModel = rx;
        r.instrumentId = std::to_string(10000 + recs.size());
        r.editRecmeta = [schedule](nlohmann::json& j) {
            j["layout"]["csamt_layout"] = {{"line_idx", 1}};
            if (!schedule.empty())
                j["jexconfig"] = orvtest::txScheduleJexconfig(schedule);
        };
        return r;
    }

    // A JEX recording (C1) of a CSAMT (2) or TDEM (3) survey with a transmitter layout.
    orvtest::SyntheticRecording& jex(const std::string& station, int technique, uint32_t start, uint32_t duration,
                                     const std::vector<float>& schedule, const nlohmann::json& txLayout,
                                     const std::string& txType = "KX4") {
        orvtest::SyntheticRecording& r = recording(station, JEX);
        r.surveyTechnique = technique;
        r.start = start;
        r.durationSeconds = duration;
        r.instrumentId = std::to_string(20000 + recs.size());
        r.channel("C1").sensorSerial = 0;
        // The current channel's settings live in "jexconfig"; the serial is read when written.
        r.editRecmeta = [&r, schedule, txLayout, txType, technique](nlohmann::json& j) {
            j["channel_map"]["mapping"] = nlohmann::json::array({{{"tag", "C1"}, {"idx", 0}}});
            j["jexconfig"] = orvtest::txScheduleJexconfig(schedule);
            j["jexconfig"]["chanconfig"] = {{{"tag", "C1"}, {"on", 1}, {"type", 9}, {"serial", r.channel("C1").sensorSerial}}};
            j["layout"]["tx_layout"] = txLayout;
            j["layout"][technique == 3 ? "tdem_layout" : "csamt_layout"] = {{"version", 2}, {"txTypeName", txType}};
        };
        return r;
    }

    // A TDEM receiver recording (H1-H3) with its own transmitter values and schedule.
    orvtest::SyntheticRecording& tdem(const std::string& station, uint32_t start, uint32_t duration,
                                      const std::vector<float>& schedule, const nlohmann::json& txLayout,
                                      const nlohmann::json& tdemLayout = nlohmann::json::object()) {
        orvtest::SyntheticRecording& r = recording(station, TDEM);
        r.start = start;
        r.durationSeconds = duration;
        r.instrumentId = std::to_string(30000 + recs.size());
        r.editRecmeta = [schedule, txLayout, tdemLayout](nlohmann::json& j) {
            j["layout"]["tx_layout"] = txLayout;
            nlohmann::json t = {{"version", 2}};
            t.merge_patch(tdemLayout);
            j["layout"]["tdem_layout"] = t;
            if (!schedule.empty())
                j["jexconfig"] = orvtest::txScheduleJexconfig(schedule);
        };
        return r;
    }

    // What the project's linking step stores for a TDEM recording: the overlapping JEX
    // recordings and the linked one.
    void link(const QModelIndex& tdemRow, const QStringList& overlapping, const QModelIndex& linkedJex) {
        proxy.setData(tdemRow.siblingAtColumn(RecordingDataCol::TxOverlaps), overlapping, Qt::EditRole);
        proxy.setData(tdemRow.siblingAtColumn(RecordingDataCol::TxLink),
                      QVariant::fromValue(QPersistentModelIndex(proxy.mapToSource(linkedJex))), Qt::EditRole);
    }

    QString id(const QModelIndex& row) const { return row.siblingAtColumn(RecordingDataCol::UniqueID).data().toString(); }
    QVariant value(const QModelIndex& row, int column) const { return row.siblingAtColumn(column).data(); }
};

} // namespace receditorstest
