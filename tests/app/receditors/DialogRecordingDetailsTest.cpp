/*
 * Tests the recording-details dialog: it stores its size and position under the "DialogRecDetails"
 * settings group, its detail buttons open plot windows or a no-data box, its schedule button shows
 * data taken when the page was filled, and it can be captured as pictures. Each test builds a
 * recording in the fixture's model and opens the dialog on a persistent index of the proxy. Any
 * modal window the dialog opens is handled by a ModalDriver whose steps are queued before the
 * click that opens the window. The settings group is removed before and after each test, so no
 * test inherits another test's stored geometry.
 */
#include "DetailsFixture.h"

#include "receiverconfig/DialogFreqSchedule.h"
#include "receiverconfig/txScheduleRecord_t.h"
#include "recordings/RecordingDetailsPlotter.h"
#include "recordings/RecordingRowMetaTypes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>

#include <algorithm>
#include <cstdlib>

using namespace receditorstest;
namespace RC = RecordingDataCol;

namespace {

class DialogRecordingDetailsTest : public DetailsFixture {
protected:
    void SetUp() override {
        DetailsFixture::SetUp();
        // Cleared before each dialog is built, so the first dialog in a test opens at its default
        // size rather than at a stored one.
        QSettings().remove("DialogRecDetails");
    }
    void TearDown() override { QSettings().remove("DialogRecDetails"); }
};

// The first dialog writes its geometry when it is destroyed at the end of its block, the second
// reads it back, and the third gets a position that is off every screen.
TEST_F(DialogRecordingDetailsTest, SizeAndPositionAreRememberedOnScreenOnly) {
    const QModelIndex rec = mtWithStats("geo", makeStats(2, {0, 1, 2, 3, 4, 5, 6}));
    {
        DialogRecordingDetails dialog(&proxy, QPersistentModelIndex(rec), LayoutFieldQC);
        // The form's size, no taller than the screen's free area leaves room for the window frame.
        EXPECT_EQ(dialog.width(), 662);
        const int free = QGuiApplication::primaryScreen()->availableGeometry().height();
        // The expected height is 774 capped by the free height less 48; for example, a free height
        // of 800 gives min(774, 752) = 752.
        EXPECT_EQ(dialog.height(), std::min(774, free - 48)) << free;
        EXPECT_EQ(dialog.windowTitle(), "Recording Details: " + rec.siblingAtColumn(RC::UniqueID).data().toString());
        // The page is the scroll area's widget, so its parent is the viewport and the viewport's
        // parent is the scroll area.
        EXPECT_EQ(dialog.page()->parentWidget()->parentWidget(), dialog.findChild<QScrollArea*>("scrollArea"));
        EXPECT_TRUE(dialog.page()->isEnabled());
        // Resized and moved while still open; the expectations after the block show that
        // destroying the dialog stored these values.
        dialog.resize(640, 500);
        dialog.move(30, 40);
    }
    // A fresh QSettings object reads what the destroyed dialog wrote.
    QSettings settings;
    EXPECT_EQ(settings.value("DialogRecDetails/size").toSize(), QSize(640, 500));
    EXPECT_EQ(settings.value("DialogRecDetails/pos").toPoint(), QPoint(30, 40));
    {
        DialogRecordingDetails dialog(&proxy, QPersistentModelIndex(rec), LayoutFieldQC);
        EXPECT_EQ(dialog.size(), QSize(640, 500));
        EXPECT_EQ(dialog.pos(), QPoint(30, 40));
    }
    // A screen that has gone: the size comes back, the position does not.
    settings.setValue("DialogRecDetails/pos", QPoint(-40000, -40000));
    settings.setValue("DialogRecDetails/size", QSize(600, 480));
    {
        DialogRecordingDetails dialog(&proxy, QPersistentModelIndex(rec), LayoutFieldQC);
        EXPECT_EQ(dialog.size(), QSize(600, 480));
        // Only checks that the off-screen point is not used, not where the dialog lands instead.
        EXPECT_NE(dialog.pos(), QPoint(-40000, -40000));
    }
}

// Two driver steps, each taken in turn, match a plot window, record its title and reject it so
// that the click returns.
TEST_F(DialogRecordingDetailsTest, DetailsButtonsOpenThePlotOrTellThereIsNoData) {
    const QModelIndex rec = mtWithStats("plots", makeStats(3, {0, 1, 2, 3, 4, 5, 6}));
    DialogRecordingDetails dialog(&proxy, QPersistentModelIndex(rec), LayoutProjectLibrary);
    auto* p = static_cast<RecordingDetailsInfosMT*>(dialog.page());
    QStringList titles;
    int points = -1;
    ModalDriver driver;
    driver.then([](QWidget* w) { return dynamic_cast<RecordingDetailsPlotter*>(w) != nullptr; },
                [&](QWidget* w) {
                    titles << w->windowTitle();
                    // Only the first plot's data flag is recorded; with three statistics intervals
                    // it is expected to be 1.
                    points = static_cast<RecordingDetailsPlotter*>(w)->setup().hasData ? 1 : 0;
                    static_cast<QDialog*>(w)->reject();
                })
        .then([](QWidget* w) { return dynamic_cast<RecordingDetailsPlotter*>(w) != nullptr; },
              [&](QWidget* w) {
                  titles << w->windowTitle();
                  static_cast<QDialog*>(w)->reject();
              });
    // The battery click comes before the satellite click, which gives the title order checked
    // below.
    form(*p).batteryDetailsBtn->click();
    form(*p).numSatelliteDetailsBtn->click();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(titles, (QStringList{"Battery Voltage", "Satellites Over Time"}));
    EXPECT_EQ(points, 1);
}

// The recording has no statistics at all, yet the CPU temperature button stays enabled and its
// plot reports empty data.
TEST_F(DialogRecordingDetailsTest, PlotWithoutDataShowsTheNoDataBox) {
    const QModelIndex rec = mtWithStats("emptyplot", std::nullopt);
    ModalDriver driver;
    // Two answers are queued before the dialog is built, and the checks expect the no-data box to
    // be the second of the two boxes answered.
    driver.answerBox().answerBox();
    DialogRecordingDetails dialog(&proxy, QPersistentModelIndex(rec), LayoutFieldQC);
    auto* p = static_cast<RecordingDetailsInfosMT*>(dialog.page());
    ASSERT_TRUE(form(*p).cpuTempDetailsBtn->isEnabled());
    form(*p).cpuTempDetailsBtn->click();
    EXPECT_TRUE(driver.done());
    ASSERT_EQ(driver.boxes().size(), 2u);
    EXPECT_EQ(driver.boxes()[1].title, "No Data");
    EXPECT_EQ(driver.boxes()[1].text, "Plot data is empty. Nothing to display.");
}

TEST_F(DialogRecordingDetailsTest, ViewOpensTheScheduleCopiedWhenThePageWasFilled) {
    auto& c = csamt("sched", kStart, 600, {8.0f, 4.0f, 2.0f});
    c.stats = makeStats(1, {0, 1, 2, 3, 4});
    const QModelIndex rec = load(c);
    DialogRecordingDetails dialog(&proxy, QPersistentModelIndex(rec), LayoutProjectLibrary);
    // A later change of the recording is not what the button shows.
    setRec(rec, RC::TxScheduleRecords, QVariant::fromValue(std::vector<txScheduleRecord_t>{}));

    int rows = -1;
    // Starts as the dialog, so the final nullptr check proves the schedule window was given no
    // parent.
    QWidget* parent = &dialog;
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<DialogFreqSchedule*>(w) != nullptr; },
                [&](QWidget* w) {
                    rows = w->findChild<QTableView*>("tableView")->model()->rowCount();
                    parent = w->parentWidget();
                    static_cast<QDialog*>(w)->reject();
                });
    auto* view = dialog.page()->findChild<QPushButton*>("frequencyScheduleViewBtn");
    ASSERT_NE(view, nullptr);
    view->click();
    EXPECT_TRUE(driver.done());
    // Three rows, one per frequency given to csamt, even though the recording's schedule was
    // emptied after the page was filled.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(parent, nullptr);
}

TEST_F(DialogRecordingDetailsTest, Screenshot) {
    // Pictures to look at: ORV_SCREENSHOT_DIR=<folder> under a real display.
    const char* dir = std::getenv("ORV_SCREENSHOT_DIR");
    // Sixty intervals vary per step: temperature cycles from 25 to 36 every 12 steps, battery
    // falls 10 mV per step from 12400 (step 59 gives 11810), channel 2 saturates only at step 7
    // and channel 4 misses frames only at step 3.
    auto stats = makeStats(60, {0, 1, 2, 3, 4, 5, 6}, [](int step, orvtest::StatsInterval& iv) {
        iv.status.temperature = static_cast<int8_t>(25 + step % 12);
        iv.status.batteryMv = static_cast<uint16_t>(12400 - 10 * step);
        iv.channels[2].saturation = step == 7 ? 40 : 0;
        iv.channels[4].missingFrames = step == 3 ? 2 : 0;
    });
    auto& r = recording("shot", MT);
    r.durationSeconds = 3600;
    r.stats = stats;
    const QModelIndex rec = load(r);
    setAllChans(rec, ChannelDataCols::ChanSamplingRate, 2400);
    setAllChans(rec, ChannelDataCols::ChanSerial, "1F03");
    setRec(rec, RC::InstrumentVersion, "v1.70.0");
    DialogRecordingDetails dialog(&proxy, QPersistentModelIndex(rec), LayoutProjectLibrary);
    // Showing the dialog and processing events lays it out before the grab.
    dialog.show();
    QApplication::processEvents();
    const QPixmap shot = dialog.grab();
    EXPECT_FALSE(shot.isNull());
    // On a real display the page fits the dialog's width (offscreen fonts measure differently).
    if (QGuiApplication::platformName() != "offscreen") {
        EXPECT_FALSE(dialog.findChild<QScrollArea*>("scrollArea")->horizontalScrollBar()->isVisible());
    }
    // Without the variable, no pictures are written and the test only checks that the grab worked.
    if (dir) {
        shot.save(QDir(dir).absoluteFilePath("receditors_details.png"));
        dialog.page()->grab().save(QDir(dir).absoluteFilePath("receditors_details_page.png"));
    }
    // A second dialog renders a CSAMT recording, and its picture is saved only when a folder is
    // given.
    auto& c = csamt("shotcs", kStart, 600, {8.0f, 4.0f, 2.0f});
    c.stats = makeStats(10, {0, 1, 2, 3, 4});
    DialogRecordingDetails cs(&proxy, QPersistentModelIndex(load(c)), LayoutProjectLibrary);
    cs.show();
    QApplication::processEvents();
    if (dir)
        cs.grab().save(QDir(dir).absoluteFilePath("receditors_details_csamt.png"));
}

} // namespace
