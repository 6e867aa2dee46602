/*
 * Tests TimeSpanDlg, which selects the export span of a recording with two sliders in whole
 * minutes and two date-time edits. Each Recording writes a synthetic MT recording with no raw or
 * decimated data into its own temporary folder and loads it. The tests then move a slider or an
 * edit and check the selected times, the other control and the clamping.
 */
#include "exports/TimeSpanDlg.h"

#include "common/TimerSingleSlider.h"
#include "common/VeltropUtil.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// tmp is declared before rec, so it is built first; rec's constructor takes tmp.path().
struct Recording {
    explicit Recording(uint32_t seconds) : rec(tmp.path()) {
        rec.durationSeconds = seconds;
        rec.writeRaw = false;
        rec.writeDecimated = false;
        rec.addStandardMTChannels();
        rec.write();
        // item is null if loading fails; the first test asserts on it.
        item.reset(RecordingLoader::populateRecItem(QString::fromStdString(rec.folderPath())));
    }
    QDateTime at(qint64 seconds) const {
        return QDateTime::fromSecsSinceEpoch(rec.start + seconds, Qt::UTC);
    }
    orvtest::TempDir tmp{"orv_timespan"};
    orvtest::SyntheticRecording rec;
    std::unique_ptr<RecordingDataItem> item;
};

// Finds a child by object name and reports a missing one by name while still returning nullptr.
template <class T> T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

} // namespace

TEST(TimeSpanDlgTest, SlidersMoveWholeMinutesAndKeepTheSecondsOfTheSpan) {
    Recording r(630); // 10 min 30 s
    ASSERT_NE(r.item, nullptr);
    TimeSpanDlg dlg(r.item.get());
    EXPECT_TRUE(dlg.windowTitle().startsWith("Exporting "));
    // 630 s holds 10 whole minutes, so both sliders run from 0 to 10.
    EXPECT_EQ(dlg.startSlider()->maximum(), 10);
    EXPECT_EQ(dlg.stopSlider()->maximum(), 10);
    EXPECT_EQ(dlg.stopSlider()->value(), 10);
    EXPECT_EQ(dlg.selectedStart(), r.at(0));
    EXPECT_EQ(dlg.selectedStop(), r.at(630));

    dlg.stopSlider()->setValue(5);
    // Slider position 5 gives 5 * 60 plus the 30 leftover seconds, 330 s.
    EXPECT_EQ(dlg.selectedStop(), r.at(5 * 60 + 30));
    EXPECT_EQ(child<QDateTimeEdit>(&dlg, "timeStop")->dateTime(), r.at(330));

    // Onto the stop slider: back one minute before it.
    dlg.startSlider()->setValue(5);
    // Position 5 equals the stop slider's position, so start moves back to 4, that is 240 s.
    EXPECT_EQ(dlg.startSlider()->value(), 4);
    EXPECT_EQ(dlg.selectedStart(), r.at(240));

    if (const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR"); !folder.isEmpty()) {
        dlg.show();
        QTest::qWait(200);
        dlg.grab().save(folder + "/time_span_dialog.png");
    }
}

TEST(TimeSpanDlgTest, EditsClampTheSpanAndTheSlidersFollowInWholeMinutes) {
    Recording r(630);
    TimeSpanDlg dlg(r.item.get());
    auto* start = child<QDateTimeEdit>(&dlg, "timeStart");
    auto* stop = child<QDateTimeEdit>(&dlg, "timeStop");

    stop->setDateTime(r.at(400));
    EXPECT_EQ(dlg.selectedStop(), r.at(400));
    // 400 s lies in minute 6, since 400 / 60 rounds down to 6.
    EXPECT_EQ(dlg.stopSlider()->value(), 6);

    // A start at or after the stop: one minute before the stop.
    start->setDateTime(r.at(400));
    // 400 s is not before the stop, so the start becomes 400 - 60 = 340 s, slider position 340 /
    // 60 = 5, and a duration of 60 s.
    EXPECT_EQ(dlg.selectedStart(), r.at(340));
    EXPECT_EQ(start->dateTime(), r.at(340));
    EXPECT_EQ(dlg.startSlider()->value(), 5);
    EXPECT_EQ(child<QLabel>(&dlg, "lblDuration")->text(), VeltropUtil::getDurationStr(60, true));

    // Edits stay inside the recording.
    start->setDateTime(r.at(-100));
    // A start 100 s before the recording is clamped to its first second.
    EXPECT_EQ(dlg.selectedStart(), r.at(0));
}

TEST(TimeSpanDlgTest, ARecordingUnderOneMinuteHasOneSliderPosition) {
    Recording r(40);
    TimeSpanDlg dlg(r.item.get());
    // 40 s has no whole minute, so both sliders sit at 0 while the edits still choose seconds.
    EXPECT_EQ(dlg.startSlider()->maximum(), 0);
    EXPECT_EQ(dlg.stopSlider()->maximum(), 0);
    child<QDateTimeEdit>(&dlg, "timeStop")->setDateTime(r.at(30));
    EXPECT_EQ(dlg.selectedStop(), r.at(30));
}
