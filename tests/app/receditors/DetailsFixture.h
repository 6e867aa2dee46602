/*
 * makeStats builds synthetic stats steps with fixed default readings, which a callback may then
 * change. DetailsForm finds the details page's widgets by object name. DetailsFixture loads MT
 * recordings carrying those stats, edits recording and channel cells through the proxy, and builds
 * RecordingDetailsInfosMT pages, answering the warning box when no stats are readable.
 */
#pragma once

// Recordings with "stats" files for the recording details page: written by the test, loaded
// into the real recording model, with a few cells set afterwards where the folder cannot say
// it directly (channel boards, rates, gains).

#include "TxFixture.h"

#include "common/ChannelDataCols.h"
#include "receditors/DialogRecordingDetails.h"
#include "receditors/RecordingDetailsInfosMT.h"

#include "support/ModalDriver.h"
#include "support/SyntheticStats.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

#include <functional>
#include <memory>

namespace receditorstest {

// One stats step: the status record and every channel's record.
using StepFill = std::function<void(int step, orvtest::StatsInterval& interval)>;

// Each step gets 8 satellites, a temperature of 30, a CPU temperature of 50, 12000 mV and a fixed
// position, plus one record per listed channel with min -1, max 1 and level3 0. fill runs last, so
// it can override any of these values. For example, makeStats(2, {0, 1}) yields two intervals of
// two channel records each. The channel index is narrowed to uint8_t.
inline orvtest::SyntheticStats makeStats(int steps, const std::vector<int>& channels, const StepFill& fill = {},
                                         uint8_t revision = 3) {
    orvtest::SyntheticStats s;
    s.revision = revision;
    for (int i = 0; i < steps; ++i) {
        orvtest::StatsInterval iv;
        iv.status.satellites = 8;
        iv.status.temperature = 30;
        iv.status.cpuTemperature = 50;
        iv.status.batteryMv = 12000;
        iv.status.latitude = 49.25f;
        iv.status.longitude = -123.25f;
        iv.status.altitude = 80.f;
        for (int c : channels) {
            orvtest::StatsChannelRecord ch;
            ch.index = static_cast<uint8_t>(c);
            ch.min = -1.f;
            ch.max = 1.f;
            ch.level3 = 0.f;
            iv.channels.push_back(ch);
        }
        if (fill)
            fill(i, iv);
        s.intervals.push_back(iv);
    }
    return s;
}

// The page's form widgets, found by their object names.
struct DetailsForm {
    // Every lookup runs once at construction. A pointer is null when no child has that name and
    // type, and widgets rebuilt later are not seen.
    explicit DetailsForm(const QWidget& page)
        : temperatureStatusIcon(page.findChild<QLabel*>("temperatureStatusIcon")),
          cpuTempStatusIcon(page.findChild<QLabel*>("cpuTempStatusIcon")),
          batteryStatusIcon(page.findChild<QLabel*>("batteryStatusIcon")),
          satellitesStatusIcon(page.findChild<QLabel*>("satellitesStatusIcon")),
          temperatureHelpLabel(page.findChild<QLabel*>("temperatureHelpLabel")),
          cpuTempHelpLabel(page.findChild<QLabel*>("cpuTempHelpLabel")),
          batteryHelpLabel(page.findChild<QLabel*>("batteryHelpLabel")),
          satellitesHelpLabel(page.findChild<QLabel*>("satellitesHelpLabel")),
          latitudeLabel(page.findChild<QLabel*>("latitudeLabel")),
          longitudeLabel(page.findChild<QLabel*>("longitudeLabel")),
          altitudeLabel(page.findChild<QLabel*>("altitudeLabel")),
          cpuTempCaption(page.findChild<QLabel*>("cpuTempCaption")),
          recordingIdLabel(page.findChild<QLabel*>("recordingIdLabel")),
          stationNameLabel(page.findChild<QLabel*>("stationNameLabel")),
          stationNameCaption(page.findChild<QLabel*>("stationNameCaption")),
          receiverTypeLabel(page.findChild<QLabel*>("receiverTypeLabel")),
          timingSerialLabel(page.findChild<QLabel*>("timingSerialLabel")),
          startTimeLabel(page.findChild<QLabel*>("startTimeLabel")),
          cpuTempDetailsBtn(page.findChild<QPushButton*>("cpuTempDetailsBtn")),
          batteryDetailsBtn(page.findChild<QPushButton*>("batteryDetailsBtn")),
          temperatureDetailsBtn(page.findChild<QPushButton*>("temperatureDetailsBtn")),
          numSatelliteDetailsBtn(page.findChild<QPushButton*>("numSatelliteDetailsBtn")),
          decimationGroup(page.findChild<QGroupBox*>("decimationGroup")),
          decimationGrid(page.findChild<QGridLayout*>("decimationGrid")),
          channelTable(page.findChild<QTableWidget*>("channelTable")) {}
    QLabel* temperatureStatusIcon;
    QLabel* cpuTempStatusIcon;
    QLabel* batteryStatusIcon;
    QLabel* satellitesStatusIcon;
    QLabel* temperatureHelpLabel;
    QLabel* cpuTempHelpLabel;
    QLabel* batteryHelpLabel;
    QLabel* satellitesHelpLabel;
    QLabel* latitudeLabel;
    QLabel* longitudeLabel;
    QLabel* altitudeLabel;
    QLabel* cpuTempCaption;
    QLabel* recordingIdLabel;
    QLabel* stationNameLabel;
    QLabel* stationNameCaption;
    QLabel* receiverTypeLabel;
    QLabel* timingSerialLabel;
    QLabel* startTimeLabel;
    QPushButton* cpuTempDetailsBtn;
    QPushButton* batteryDetailsBtn;
    QPushButton* temperatureDetailsBtn;
    QPushButton* numSatelliteDetailsBtn;
    QGroupBox* decimationGroup;
    QGridLayout* decimationGrid;
    QTableWidget* channelTable;
};

inline DetailsForm form(const QWidget& page) {
    return DetailsForm(page);
}

// The comparison is pixel by pixel through QImage, and a label with no pixmap never matches.
inline bool showsIcon(const QLabel* label, const QString& resource) {
    const QPixmap p = label->pixmap(Qt::ReturnByValue);
    return !p.isNull() && p.toImage() == QPixmap(resource).toImage();
}

class DetailsFixture : public TxFixture {
protected:
    // An MT recording (E1-E4 on channels 0-3, H1-H3 on 4-6) with the stats file given.
    QModelIndex mtWithStats(const std::string& station, std::optional<orvtest::SyntheticStats> stats,
                            uint32_t duration = 1800, int mapVersion = 1) {
        orvtest::SyntheticRecording& r = recording(station, MT, mapVersion);
        r.durationSeconds = duration;
        r.stats = std::move(stats);
        return load(r);
    }

    void setRec(const QModelIndex& rec, int column, const QVariant& value) {
        // A failed ASSERT inside a void helper returns only from the helper, and the calling test
        // goes on.
        ASSERT_TRUE(proxy.setData(rec.siblingAtColumn(column), value, Qt::EditRole));
    }
    void setChan(const QModelIndex& rec, const QString& tag, int column, const QVariant& value) {
        // The channel cell is looked up by tag; the index is invalid when the recording has no
        // such tag.
        const QModelIndex cell = proxy.chanIndex(rec, tag, static_cast<ChannelDataCols::Column>(column));
        ASSERT_TRUE(cell.isValid()) << tag.toStdString();
        ASSERT_TRUE(proxy.setData(cell, value, Qt::EditRole));
    }
    // Every channel of the recording gets the same value in a column.
    void setAllChans(const QModelIndex& rec, int column, const QVariant& value) {
        // Channels are the child rows of the recording index, so each row's cell in the column is
        // set.
        for (int c = 0; c < proxy.rowCount(rec); ++c)
            ASSERT_TRUE(proxy.setData(proxy.index(c, column, rec), value, Qt::EditRole));
    }

    std::unique_ptr<RecordingDetailsInfosMT> page(const QModelIndex& rec) {
        // The page takes a persistent index, so the index stays valid when the model changes.
        return std::make_unique<RecordingDetailsInfosMT>(&proxy, QPersistentModelIndex(rec));
    }

    // The page of a recording without a readable stats file; answers the warning it shows.
    std::unique_ptr<RecordingDetailsInfosMT> pageWithoutStats(const QModelIndex& rec, std::vector<ModalDriver::Box>* boxes) {
        // The driver must exist before the page is built, because the constructor shows its
        // warning modally. The boxes are copied out before the driver goes out of scope.
        ModalDriver driver;
        driver.answerBox();
        auto p = page(rec);
        EXPECT_TRUE(driver.done());
        if (boxes)
            *boxes = driver.boxes();
        return p;
    }

    // Returns the first row whose column 0 text equals the tag, or -1. Rows without an item are
    // skipped.
    static int tableRow(const QTableWidget* table, const QString& tag) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0) && table->item(r, 0)->text() == tag)
                return r;
        return -1;
    }
};

} // namespace receditorstest
