#pragma once

// TDEM and transmitter-current (JEX) recording folders written by the test and loaded through the
// recording loader into a real recording model, with a processed-data model beside it.

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "sitebrowser/ProcessDataModel.h"

#include "support/SyntheticRecording.h"
#include "support/SyntheticTxSchedule.h"
#include "support/TempDir.h"

#include <QFile>
#include <QPersistentModelIndex>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

namespace tdemtest {

constexpr float kRate = 24000.0f;
constexpr float kFreq = 25.0f;
constexpr unsigned kSamples = 960; // one period of 25 Hz
const double kMu0 = 1.2566370614359173e-06;
const double kRadius = 50.0;
const double kSide = kRadius * std::sqrt(M_PI); // square loop of the circle's area
// Receiver delay the processor takes off, and the sample delay the site passes it.
const double kFixedDelay = static_cast<double>(31.22e-6f);
const double kSiteDelay = 37.0 / kRate - kFixedDelay;

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

// Step-off voltage per m^2 at the centre of a 50 m loop carrying `current` over a half-space.
inline double stepOff(double t, double rho, double current) {
    const double a = kRadius, sigma = 1 / rho;
    const double u = std::sqrt(kMu0 * sigma / (4 * t)) * a;
    return (current / (sigma * a * a * a)) *
           (3 * std::erf(u) - 2 / std::sqrt(M_PI) * u * (3 + 2 * u * u) * std::exp(-u * u));
}

// One bipolar period of the half-space response seen by a coil of `area` m^2, sampled from an
// eighth of a period before the switch-off and shifted by the delay the site's gates assume.
inline orvtest::Signal halfSpace(double rho, double area, double current = 10, double f = kFreq) {
    return [=](double t) {
        const double half = 0.5 / f;
        const double sign = t < half ? 1 : -1;
        const double since = std::fmod(t, half) - 0.125 / f + kSiteDelay;
        return since <= 0 ? 0.0 : sign * area * stepOff(since, rho, current);
    };
}

// Stacks of kSamples samples, one per second from `firstTime`, each scaled by its own factor.
inline std::vector<orvtest::StackRecord> stacks(unsigned count, uint32_t firstTime, const orvtest::Signal& signal,
                                                double scaleStep = 0) {
    std::vector<orvtest::StackRecord> out;
    for (unsigned k = 0; k < count; ++k) {
        const double scale = 1 + scaleStep * k;
        auto one = orvtest::makeStacks(1, kSamples, kRate, kFreq, firstTime + k, 1,
                                       [&](double t) { return scale * signal(t); });
        out.push_back(one.front());
    }
    return out;
}

struct TdemLayout {
    double loopLength = kSide, loopWidth = kSide, current = 10, ramp = 0;
    int turns = 1;
    bool overrideTx = false;
    double gateDelay = 0;
    std::string timezone; // empty: UTC
    std::vector<float> schedule; // transmitter frequencies; empty: no schedule
};

class TdemProject : public ::testing::Test {
protected:
    // A project folder, so removing a recording's row may remove its folder.
    TdemProject() {
        QFile marker(QString::fromStdString(tmp.path()) + "/.project");
        marker.open(QIODevice::WriteOnly);
    }

    // A TDEM recording with H1 (on, `stackCount` stacks of a 100 ohm m half-space), H2 (off) and E1 (on).
    orvtest::SyntheticRecording& tdem(const std::string& station, uint32_t start, const TdemLayout& layout = {},
                                      unsigned stackCount = 10) {
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.folderNameOverride = "tdem_" + station;
        r.stationName = station;
        r.instrumentId = std::to_string(20000 + recs.size());
        r.start = start;
        r.durationSeconds = 600;
        r.surveyTechnique = 3;
        r.writeRaw = false;
        r.writeDecimated = false;
        auto& h1 = r.addChannel(0, "H1");
        h1.boardName = "KBX03-A";
        h1.stacks = stacks(stackCount, start + 1, halfSpace(100, 1000));
        r.addChannel(1, "H2").on = false;
        r.addChannel(2, "E1");
        r.editRecmeta = [layout](nlohmann::json& j) {
            j["layout"]["tdem_layout"] = {{"version", 1},
                                          {"tx_loop_width_m", layout.loopWidth},
                                          {"tx_loop_len_m", layout.loopLength},
                                          {"tx_loop_turns", layout.turns},
                                          {"ramp_time_us", layout.ramp},
                                          {"current_A", layout.current},
                                          {"overrideTxMetadata", layout.overrideTx},
                                          {"manual_gate_delay_s", layout.gateDelay}};
            if (!layout.timezone.empty())
                j["layout"]["timezone"] = layout.timezone;
            if (!layout.schedule.empty())
                j["jexconfig"] = orvtest::txScheduleJexconfig(layout.schedule);
        };
        return r;
    }

    // A JEX recording with its current channel C1; its stacks are given by the caller.
    orvtest::SyntheticRecording& jex(const std::string& station, uint32_t start, const TdemLayout& layout = {}) {
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.folderNameOverride = "jex_" + station;
        r.stationName = station;
        r.instrumentId = std::to_string(30000 + recs.size());
        r.start = start;
        r.durationSeconds = 600;
        r.receiverModel = "JEX01";
        r.surveyTechnique = 2;
        r.writeRaw = false;
        r.writeDecimated = false;
        r.addChannel(0, "C1").boardName = "KBX06-B";
        r.editRecmeta = [layout](nlohmann::json& j) {
            j["channel_map"]["mapping"] = nlohmann::json::array({{{"tag", "C1"}, {"idx", 0}}});
            j["jexconfig"] = {{"version", 2}, {"chanconfig", {{{"tag", "C1"}, {"type", 9}}}}};
            j["layout"]["tx_layout"] = {{"tx_loop_width_m", layout.loopWidth},
                                        {"tx_loop_len_m", layout.loopLength},
                                        {"tx_loop_turns", layout.turns},
                                        {"ramp_time_us", layout.ramp},
                                        {"current_A", layout.current}};
        };
        return r;
    }

    // Writes and loads a recording; its row in the model.
    QModelIndex load(orvtest::SyntheticRecording& r) {
        r.write();
        RecordingDataItem* item = RecordingLoader::populateRecItem(qs(r.folderPath()));
        EXPECT_NE(item, nullptr) << r.folderPath();
        model.insertRecs({item});
        return row(r);
    }
    QModelIndex row(const orvtest::SyntheticRecording& r) const {
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.index(i, RecordingDataCol::FilePath).data().toString() == qs(r.folderPath()))
                return model.index(i, 0);
        return {};
    }
    QString id(const QModelIndex& rec) const { return rec.sibling(rec.row(), 0).data().toString(); }
    void link(const QModelIndex& tdemRow, const QModelIndex& jexRow) {
        model.setData(tdemRow.sibling(tdemRow.row(), RecordingDataCol::TxLink), QVariant::fromValue(QPersistentModelIndex(jexRow)));
    }
    std::string stackedFile(orvtest::SyntheticRecording& r, const std::string& tag = "H1") const {
        return r.stackedFilePath(r.channel(tag));
    }

    orvtest::TempDir tmp{"orv_tdem"};
    std::deque<orvtest::SyntheticRecording> recs;
    RecordingModel model;
    ProcessDataModel sites;
};

} // namespace tdemtest
