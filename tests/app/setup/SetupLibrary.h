#pragma once

// A small recording library for set-up tests: synthetic MT recording folders written to a
// temporary folder and loaded through the recording library, as a project loads them.

#include "recmeta/RecDataItemIO.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>

namespace setuptest {

inline uint32_t utc(int y, int mo, int d, int h, int mi, int s = 0) {
    return uint32_t(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch());
}

struct SetupLibrary {
    // A recording of the five standard MT channels, without time series (the set-up reads metadata).
    orvtest::SyntheticRecording& add(const std::string& instrument, uint32_t start, uint32_t seconds,
                                     const std::string& receiverModel = "ZMK03",
                                     const std::string& station = "Hilltop") {
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.instrumentId = instrument;
        r.start = start;
        r.durationSeconds = seconds;
        r.receiverModel = receiverModel;
        r.stationName = station;
        r.writeRaw = false;
        r.writeDecimated = false;
        r.addStandardMTChannels();
        return r;
    }
    // Sets the site's zone in the recording's metadata.
    static void setZone(orvtest::SyntheticRecording& r, const std::string& zone) {
        r.editRecmeta = [zone](nlohmann::json& j) { j["layout"]["timezone"] = zone; };
    }
    // Writes every recording and loads them into the model, in the order added.
    void load() {
        QList<RecordingDataItem*> rows;
        for (const orvtest::SyntheticRecording& r : recs) {
            const QString folder = QString::fromStdString(r.write());
            RecDataItemIO io(folder, false);
            auto* row = new MtRecordingDataItem();
            io.loadRecordingData(row);
            rows << row;
        }
        model.insertRecs(rows);
    }
    QString id(int i) const { return model.index(i, 0).data().toString(); }

    orvtest::TempDir tmp{"orv_setup"};
    std::deque<orvtest::SyntheticRecording> recs;
    RecordingModel model;
};

// With ORV_SHOTS set to a folder, shows the widget and saves what it looks like there.
inline void shot(QWidget* w, const char* name) {
    const QString folder = qEnvironmentVariable("ORV_SHOTS");
    if (folder.isEmpty())
        return;
    w->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    w->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
}

} // namespace setuptest
