/*
 * Tests the channel time-series viewer on synthetic recordings written to a temporary folder and
 * loaded into a real model and proxy. These are raw 24 kHz recordings with E1 and H1 channels and,
 * in the decimated fixture, recordings that also have a 150 Hz level. Tests open a viewer on a
 * recording or on channel rows and drive it through its named child widgets: start and duration
 * boxes, level and filter boxes, navigation buttons and the slider. They then compare the shown
 * samples and time axis with what the recording readers return for the same start and length.
 * Modal boxes are caught and answered by a ModalDriver so they do not block. Static tests check
 * the power-line filter's tap tables and output lengths.
 */
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/TimerSingleSlider.h"
#include "plots/VtTimeSeriesPlot.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "viewers/VtChannelDataViewer.h"

#include "support/ModalDriver.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/RDK712DecTSReadersContainer.h"
#include "vtlib/recording/RDK712RawTSReader.h"

#include <QApplication>
#include <QPointer>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numeric>

namespace {

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Recordings written by the test, loaded through the recording loader into a real model and proxy.
class ChannelViewerTest : public ::testing::Test {
protected:
    void SetUp() override { proxy.setSourceModel(&model); }
    // As in the stacked viewer fixture: closed viewers are flushed first, and each QPointer turns
    // null for a widget an earlier delete already destroyed.
    void TearDown() override {
        // Closed viewers go on the deferred deletion; a window a failed test left open goes here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QPointer<QWidget>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<VtChannelDataViewer*>(w))
                open << w;
        for (const QPointer<QWidget>& w : open)
            delete w.data();
    }

    orvtest::SyntheticRecording& recording(const std::string& id, uint32_t start, uint32_t seconds) {
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.instrumentId = id;
        r.start = start;
        r.durationSeconds = seconds;
        // The folder name holds both the id and the start, so recordings of one instrument at
        // different starts get separate folders.
        r.folderNameOverride = "rec_" + id + "_" + std::to_string(start);
        // E1 carries a 3 Hz sine of amplitude 1e-3 and H1 a 1 Hz cosine of amplitude 0.1, one
        // channel for each of the E and H panels.
        r.addChannel(0, "E1").signal = [](double t) { return 1e-3 * std::sin(2 * M_PI * 3 * t); };
        r.addChannel(2, "H1").signal = [](double t) { return 0.1 * std::cos(2 * M_PI * 1 * t); };
        return r;
    }
    QModelIndex load(orvtest::SyntheticRecording& r) {
        r.write();
        RecordingDataItem* item = RecordingLoader::populateRecItem(qs(r.folderPath()));
        EXPECT_NE(item, nullptr);
        model.insertRecs({item});
        for (int row = 0; row < proxy.rowCount(); ++row) {
            const QModelIndex i = proxy.index(row, 0);
            if (proxy.index(row, RC::FilePath).data().toString() == qs(r.folderPath()))
                return i;
        }
        ADD_FAILURE() << "recording not in the model";
        return {};
    }
    // Finds a channel row under a recording by its tag column, or returns an invalid index when no
    // channel has that tag.
    QModelIndex channelRow(const QModelIndex& rec, const QString& tag) const {
        for (int row = 0; row < proxy.rowCount(rec); ++row)
            if (proxy.index(row, CC::ChanTag, rec).data().toString() == tag)
                return proxy.index(row, 0, rec);
        return {};
    }
    VtChannelDataViewer* open(const QModelIndex& rec, ChannelDataViewMode mode = ViewTimeSeries) {
        auto* v = new VtChannelDataViewer(FreqRangeStruct{1000.0, 0.01}, mode);
        v->loadRecording(QPersistentModelIndex(rec));
        return v;
    }
    template <class T>
    static T* child(VtChannelDataViewer* v, const char* name) {
        T* w = v->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Start box value in seconds since the epoch, the unit every start check here uses.
    static int64_t boxStart(VtChannelDataViewer* v) {
        return child<QDateTimeEdit>(v, "startTimeBox")->dateTime().toSecsSinceEpoch();
    }
    static void setStart(VtChannelDataViewer* v, int64_t t) {
        // The start is set in UTC so its seconds match kStart whatever the local zone.
        child<QDateTimeEdit>(v, "startTimeBox")->setDateTime(QDateTime::fromSecsSinceEpoch(t, Qt::UTC));
    }
    static void setDuration(VtChannelDataViewer* v, double seconds) {
        // The maximum is raised first so the value is not clamped; editingFinished is emitted by
        // hand because setValue does not emit it.
        auto* box = child<QDoubleSpinBox>(v, "durationBox");
        box->setMaximum(std::max(box->maximum(), seconds));
        box->setValue(seconds);
        emit box->editingFinished();
    }
    static bool actionVisible(VtChannelDataViewer* v, const char* widgetName) {
        // Toolbar widgets are shown and hidden through their QAction, so visibility is read from
        // the action whose widget is the named one; false if none matches.
        QWidget* w = v->findChild<QWidget*>(QString::fromLatin1(widgetName));
        for (QToolBar* bar : v->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (bar->widgetForAction(a) == w)
                    return a->isVisible();
        return false;
    }
    static int viewerCount() {
        // Flushing deferred deletes first keeps closed viewers out of the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<VtChannelDataViewer*>(w) != nullptr;
        return n;
    }

    orvtest::TempDir tmp{"orv_chanview"};
    std::deque<orvtest::SyntheticRecording> recs;
    RecordingModel model;
    RecordingProxyModel proxy;
};

const uint32_t kStart = 1600000000u;

TEST_F(ChannelViewerTest, FullRateChunkIsWhatTheReaderGivesOnAnExactTimeAxis) {
    auto& r = recording("10231", kStart, 120);
    auto* v = open(load(r));
    // The window title starts with the same five characters as the recording's first-column text.
    EXPECT_EQ(v->windowTitle().left(5), proxy.index(0, 0).data().toString().left(5));
    // With raw data only, there is a single level, so the level box's toolbar action stays hidden.
    EXPECT_FALSE(actionVisible(v, "dataTypeBox"));
    EXPECT_EQ(child<QComboBox>(v, "dataTypeBox")->count(), 1);
    EXPECT_EQ(child<QLabel>(v, "sampleRateLabel")->text(), "24000");
    // The default chunk is 14 s and the longest allowed chunk is 3600 s.
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(v, "durationBox")->value(), 14.0);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(v, "durationBox")->maximum(), 3600.0);
    EXPECT_NE(v->findChild<VtTimeSeriesPlot*>()->getPlot("E Channels"), nullptr);
    EXPECT_NE(v->findChild<VtTimeSeriesPlot*>()->getPlot("H Channels"), nullptr);
    EXPECT_FALSE(child<QPushButton>(v, "prevButton")->isEnabled());

    ASSERT_EQ(v->shownSamples().keys(), (QStringList{"E1", "H1"}));
    const std::vector<double> expected =
        RDK712RawTSReader::readTSSamples(r.filePrefix(r.channel("E1")), 0, 14, INPUT_VOLTS, false, 0);
    ASSERT_EQ(expected.size(), 14u * 24000u);
    EXPECT_EQ(v->shownSamples()["E1"], expected);
    const QVector<double>& axis = v->shownTimeAxis();
    ASSERT_EQ(axis.size(), 14 * 24000);
    EXPECT_EQ(axis.first(), double(kStart));
    // The axis is start + i / 24000 for sample i, so the last of 336000 samples sits at start +
    // 335999 / 24000.
    EXPECT_EQ(axis.last(), kStart + (14 * 24000 - 1) / 24000.0);

    // A chunk read from 50 s on starts in the first file and ends in the second.
    setStart(v, kStart + 50);
    v->refresh();
    EXPECT_EQ(v->shownSamples()["H1"],
              RDK712RawTSReader::readTSSamples(r.filePrefix(r.channel("H1")), 50, 14, INPUT_VOLTS, false, 0));
    v->close();
}

TEST_F(ChannelViewerTest, NavigationLandsOnTheLimits) {
    auto* v = open(load(recording("10231", kStart, 120)));
    const int64_t stop = kStart + 120;
    // Each case sets the start and moves one 14 s chunk: +5 back would reach -9, so it stops at
    // the start; +40 back gives +26; +20 forward gives +34. From stop - 10, forward would pass the
    // stop, so it lands on stop - 14.
    struct Case {
        const char* what;
        int64_t from;
        bool forward;
        int64_t expected;
    } cases[] = {
        {"back from less than a step after the start", kStart + 5, false, kStart},
        {"back a whole step", kStart + 40, false, kStart + 26},
        {"forward", kStart + 20, true, kStart + 34},
        {"forward past the stop", stop - 10, true, stop - 14},
    };
    for (const Case& c : cases) {
        setStart(v, c.from);
        v->moveTimeslot(c.forward);
        EXPECT_EQ(boxStart(v), c.expected) << c.what;
    }
    // The last case leaves the start on the last whole chunk, so next is disabled.
    EXPECT_FALSE(child<QPushButton>(v, "nextButton")->isEnabled());
    setStart(v, kStart + 14);
    // At start + 14 neither limit is reached, so after the refresh both buttons are enabled.
    v->refresh();
    EXPECT_TRUE(child<QPushButton>(v, "prevButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(v, "nextButton")->isEnabled());
    // The slider's end shows the last whole chunk, not the stop.
    auto* slider = child<TimerSingleSlider>(v, "slider");
    slider->setValue(slider->maximum());
    EXPECT_EQ(boxStart(v), stop - 14);
    v->close();
}

TEST_F(ChannelViewerTest, LongChunkQuestionRestoresTheDefaultOnNo) {
    auto* v = open(load(recording("10231", kStart, 20)));
    auto* duration = child<QDoubleSpinBox>(v, "durationBox");
    auto* slider = child<TimerSingleSlider>(v, "slider");
    // answerNo clicks No on the box it is given; isQuestion accepts only a message box titled
    // "Warning".
    const auto answerNo = [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::No)->click(); };
    const auto isQuestion = [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        return box && box->windowTitle() == "Warning";
    };
    {
        ModalDriver driver(3000);
        setDuration(v, 291.66); // 6 999 840 samples: asks nothing
        child<QPushButton>(v, "refreshButton")->click();
        EXPECT_TRUE(driver.boxes().empty());
    }
    {
        ModalDriver driver;
        driver.then(isQuestion, answerNo);
        // 291.67 * 24000 = 7000080 samples, so the chunk length at which the question appears lies
        // between this count and 6999840.
        setDuration(v, 291.67);
        child<QPushButton>(v, "refreshButton")->click();
        EXPECT_TRUE(driver.done());
        // Answering No puts the duration back to the 14 s default.
        EXPECT_DOUBLE_EQ(duration->value(), 14.0);
    }
    {
        // The slider variant also returns the slider to the chunk last shown.
        ModalDriver driver;
        driver.then(isQuestion, answerNo);
        setDuration(v, 400);
        const int shown = slider->value();
        // With a 400 s chunk, moving the slider 3 and releasing asks again; No returns the slider
        // and the start box, both in epoch seconds, to the chunk last shown.
        slider->setValue(shown + 3);
        v->processTimeSliderRelease();
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(slider->value(), shown);
        EXPECT_EQ(boxStart(v), shown);
        EXPECT_DOUBLE_EQ(duration->value(), 14.0);
    }
    v->close();
}

TEST_F(ChannelViewerTest, ChannelWithoutDataIsNamedWhileTheOthersAreDrawn) {
    auto& r = recording("10231", kStart, 120);
    // H1's raw file number 2 is not written, so the chunk from +70 finds no H1 data.
    r.channel("H1").skippedRawFiles = {2};
    auto* v = open(load(r));
    ModalDriver driver;
    driver.answerBox();
    setStart(v, kStart + 70);
    v->refresh();
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "No data found");
    // H1 stands on a line of its own in the box text, and E1 does not appear at all.
    EXPECT_TRUE(driver.boxes()[0].text.contains("\nH1\n")) << driver.boxes()[0].text.toStdString();
    EXPECT_FALSE(driver.boxes()[0].text.contains("E1"));
    // E1 is still read in full: 14 * 24000 samples.
    EXPECT_EQ(v->shownSamples()["E1"].size(), 14u * 24000u);
    v->close();
}

TEST_F(ChannelViewerTest, FailedLoadLeavesNoWindow) {
    auto& noChannels = recording("10231", kStart, 20);
    // With every channel switched off, the recording still loads into the model, but the viewer
    // finds no channel in it.
    for (auto& ch : noChannels.channels)
        ch.on = false;
    const QModelIndex rec = load(noChannels);
    const int before = viewerCount();
    // The test never deletes v; the count check afterwards shows a failed load leaves no viewer
    // window.
    auto* v = new VtChannelDataViewer(FreqRangeStruct{}, ViewTimeSeries);
    try {
        v->loadRecording(QPersistentModelIndex(rec));
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "No channels found.");
    }
    EXPECT_EQ(viewerCount(), before);
}

// A continuous 150 Hz level and a segmented 24 kHz level of 10 s every 60 s.
class DecimatedViewerTest : public ChannelViewerTest {
protected:
    orvtest::SyntheticRecording& decimated(uint32_t seconds) {
        auto& r = recording("10231", kStart, seconds);
        r.decimationScheme = orvtest::makeScheme(1, 0, 10, 0, true, false);
        // The 150 Hz level's files each hold 60 s.
        r.secondsPerFileByExtension[".td_150"] = 60;
        return r;
    }
};

TEST_F(DecimatedViewerTest, LevelsDurationsAndTheContainersSamples) {
    auto& r = decimated(600);
    auto* v = open(load(r));
    auto* types = child<QComboBox>(v, "dataTypeBox");
    auto* duration = child<QDoubleSpinBox>(v, "durationBox");
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), "TD_24K");
    EXPECT_EQ(types->itemText(1), "TD_150");
    // The viewer opens on the 150 Hz level at index 1, with a 60 s chunk.
    EXPECT_EQ(types->currentIndex(), 1);
    EXPECT_EQ(child<QLabel>(v, "sampleRateLabel")->text(), "150");
    EXPECT_DOUBLE_EQ(duration->value(), 60.0);

    // The chunk is exactly what the container reads at the shown start.
    const int64_t t = boxStart(v);
    // The test reads E1's files itself through a readers container over both extensions, with 60 s
    // files, at the start the box shows.
    RDK712DecTSReadersContainer c(r.filePrefix(r.channel("E1")), 1, false, {".td_24k", ".td_150"}, 60);
    EXPECT_EQ(v->shownSamples()["E1"], c.readSamplesAtTimestamp(static_cast<unsigned>(t), 1));
    // 60 s at 150 Hz gives 9000 axis points.
    EXPECT_EQ(v->shownTimeAxis().size(), 60 * 150);

    // Near the stop the start is pulled back to stop - duration, and the box shows it (the last
    // second of a continuous level may be missing: a box may report it).
    ModalDriver driver;
    driver.answerBox();
    setStart(v, kStart + 590);
    v->refresh();
    // From +590 a 60 s chunk would end at +650, past the 600 s stop, so the start is pulled back
    // to +540.
    EXPECT_EQ(boxStart(v), kStart + 600 - 60);
    // Never before the data start.
    setStart(v, kStart);
    v->refresh();
    EXPECT_GE(boxStart(v), int64_t(kStart) + 1);

    types->setCurrentIndex(0);
    // Switching to the 24 kHz level sets the chunk to the 10 s segment length, relabels the
    // duration box and reads 10 * 24000 H1 samples.
    EXPECT_DOUBLE_EQ(duration->value(), 10.0);
    EXPECT_EQ(child<QLabel>(v, "durationLabel")->text(), " # of seconds ");
    EXPECT_EQ(child<QLabel>(v, "sampleRateLabel")->text(), "24000");
    EXPECT_EQ(v->shownSamples()["H1"].size(), 10u * 24000u);
    // A backward move on a segmented level lands on a segment start.
    setStart(v, kStart + 125);
    v->moveTimeslot(false);
    // From +125 the backward move lands on +60, a point on the 60 s segment grid.
    EXPECT_EQ(boxStart(v), kStart + 60);
    types->setCurrentIndex(1);
    // Switching back to the 150 Hz level restores its 60 s chunk.
    EXPECT_DOUBLE_EQ(duration->value(), 60.0);
    v->close();
}

TEST_F(DecimatedViewerTest, LastSegmentWithoutDataSaysSoForTheLevel) {
    // The grid of 24 kHz segments has a start at 600 s, but the recording ends before its data.
    auto* v = open(load(decimated(605)));
    // Selects the segmented 24 kHz level, whose segment grid has a start at +600 s.
    child<QComboBox>(v, "dataTypeBox")->setCurrentIndex(0);
    ModalDriver driver;
    driver.answerBox();
    setStart(v, kStart + 600);
    v->refresh();
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "No data found");
    // The box names the level rather than a channel.
    EXPECT_EQ(driver.boxes()[0].text, "No more data for TD_24K level");
    v->close();
}

TEST_F(DecimatedViewerTest, OldExtensionsAreNamedByRate) {
    auto& r = recording("10231", kStart, 300);
    r.decimationScheme = orvtest::makeOldScheme(1, 2, 2);
    ModalDriver driver;
    driver.answerBox();
    auto* v = open(load(r));
    auto* types = child<QComboBox>(v, "dataTypeBox");
    QStringList names;
    for (int i = 0; i < types->count(); ++i)
        names << types->itemText(i);
    // Levels are listed from the highest rate down, each named by its rate.
    EXPECT_EQ(names, (QStringList{"TD_24K", "TD_2400", "TD_150"}));
    v->close();
}

TEST_F(DecimatedViewerTest, RecordingShorterThanTheChunkShowsItsWholeLength) {
    // A 30 s recording is asked for a 60 s chunk.
    auto* v = open(load(decimated(30)));
    setDuration(v, 60);
    v->refresh();
    EXPECT_EQ(boxStart(v), int64_t(kStart) + 1); // the data start, not a wrapped time
    EXPECT_FALSE(v->shownSamples()["E1"].empty());
    v->close();
}

TEST_F(DecimatedViewerTest, PowerLineFilterKeepsTheCurveInPlace) {
    auto& r = decimated(600);
    r.channel("H1").signal = [](double t) { return std::sin(2 * M_PI * 1.0 * t); };
    auto* v = open(load(r));
    // Copies are kept because the references taken below see the chunk after filtering.
    const std::vector<double> input = v->shownSamples()["H1"];
    const QVector<double> inputAxis = v->shownTimeAxis();
    // Index 1 turns the filter on. The filtered chunk is 34 samples shorter, matching the 35 taps
    // of the 150 Hz table checked in TapsAndLengths.
    child<QComboBox>(v, "powerLineBox")->setCurrentIndex(1);
    const std::vector<double>& filtered = v->shownSamples()["H1"];
    const QVector<double>& axis = v->shownTimeAxis();
    ASSERT_EQ(filtered.size(), input.size() - 34);
    ASSERT_EQ(axis.size(), int(filtered.size()));
    // Every zero crossing of the filtered curve lies within one sample of the input's.
    const auto crossings = [](const std::vector<double>& y, const QVector<double>& x) {
        std::vector<double> at;
        for (size_t i = 1; i < y.size(); ++i)
            if ((y[i - 1] < 0) != (y[i] < 0))
                at.push_back(x[int(i)]);
        return at;
    };
    const std::vector<double> in = crossings(input, inputAxis);
    const std::vector<double> out = crossings(filtered, axis);
    // 60 s of a 1 Hz sine has about 120 sign changes, so more than 50 shows the wave came through
    // the filter.
    ASSERT_GT(out.size(), 50u);
    for (double t : out) {
        const double nearest = *std::min_element(in.begin(), in.end(), [t](double a, double b) {
            return std::abs(a - t) < std::abs(b - t);
        });
        // One 150 Hz sample is 1/150 s; the extra 1e-9 allows for rounding in the axis values.
        EXPECT_LE(std::abs(nearest - t), 1.0 / 150 + 1e-9) << t;
    }
    v->close();
}

TEST(ChannelViewerFilter, TapsAndLengths) {
    const auto& a = VtChannelDataViewer::powerlineTaps(150);
    const auto& b = VtChannelDataViewer::powerlineTaps(24000);
    ASSERT_EQ(a.size(), 35u);
    ASSERT_EQ(b.size(), 59u);
    // Table A is given to nine significant digits: its sum misses 1 by 3.7e-10.
    EXPECT_NEAR(std::accumulate(a.begin(), a.end(), 0.0), 1.0, 1e-9);
    // Table B sums to 0 within 1e-12.
    EXPECT_NEAR(std::accumulate(b.begin(), b.end(), 0.0), 0.0, 1e-12);
    const struct {
        int rate;
        size_t in, out;
    } cases[] = {{150, 1000, 966}, {24000, 1000, 942}, {2400, 58, 0}, {150, 35, 1}, {150, 34, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(VtChannelDataViewer::filterPowerline(std::vector<double>(c.in, 1.0), c.rate).size(), c.out)
            << c.rate << " " << c.in;
}

TEST_F(ChannelViewerTest, MultiRecordingKeysAndTheCommonSpan) {
    const QModelIndex first = load(recording("10231", kStart, 60));
    // The second recording starts 5 s after the first; the third starts an hour later, so its 60 s
    // never overlap the first.
    const QModelIndex second = load(recording("10300", kStart + 5, 60));
    const QModelIndex apart = load(recording("10400", kStart + 3600, 60));
    auto* v = new VtChannelDataViewer(FreqRangeStruct{}, ViewTimeSeries);
    v->loadRecordings({QPersistentModelIndex(channelRow(first, "E1")), QPersistentModelIndex(channelRow(second, "E1"))});
    EXPECT_EQ(v->windowTitle(), "Multi Instrument Time Series Viewer");
    // Keys join the tag and the instrument id; both channels are E channels, so no H panel is
    // made.
    EXPECT_EQ(v->shownSamples().keys(), (QStringList{"E1-10231", "E1-10300"}));
    EXPECT_NE(v->findChild<VtTimeSeriesPlot*>()->getPlot("E Channels"), nullptr);
    EXPECT_EQ(v->findChild<VtTimeSeriesPlot*>()->getPlot("H Channels"), nullptr);
    EXPECT_EQ(boxStart(v), kStart + 5); // the later start
    // The first channel is read from 5 s into its recording.
    EXPECT_EQ(v->shownSamples()["E1-10231"],
              RDK712RawTSReader::readTSSamples(recs[0].filePrefix(recs[0].channel("E1")), 5, 14, INPUT_VOLTS, false, 0));
    v->close();

    const int before = viewerCount();
    ModalDriver driver;
    driver.answerBox();
    auto* w = new VtChannelDataViewer(FreqRangeStruct{}, ViewTimeSeries);
    // The first recording ends at +60 and the third starts at +3600, so there is no common span: a
    // box, and no viewer remains.
    w->loadRecordings({QPersistentModelIndex(channelRow(first, "E1")), QPersistentModelIndex(channelRow(apart, "H1"))});
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Channel Data Viewer");
    EXPECT_EQ(driver.boxes()[0].text, "The selected channels have no common time span.");
    EXPECT_EQ(viewerCount(), before);
}

// A viewer of five channels at its first size (without a window manager to maximise it) gives
// every panel room for its curve beside its axes' labels, and its value labels stand apart.
TEST_F(ChannelViewerTest, EveryPanelKeepsRoomForItsCurveAndItsLabelsApart) {
    // The fixture's E1 and H1 plus E2, H2 and H3 make five channels, each drawn in its own panel.
    auto& r = recording("50010", kStart, 40);
    r.addChannel(1, "E2").signal = [](double t) { return 2e-3 * std::sin(2 * M_PI * 2 * t); };
    r.addChannel(3, "H2").signal = [](double t) { return 0.2 * std::cos(2 * M_PI * 2 * t); };
    r.addChannel(4, "H3").signal = [](double t) { return 0.3 * std::cos(2 * M_PI * 4 * t); };
    auto* v = open(load(r));
    // The wait gives the window time to lay out its panels before they are measured.
    QTest::qWait(300);
    const QList<QCustomPlot*> panels = v->findChildren<QCustomPlot*>();
    ASSERT_EQ(panels.size(), 5);
    for (QCustomPlot* panel : panels) {
        const QCPAxis* y = panel->yAxis;
        EXPECT_GE(panel->axisRect()->rect().height(), 30) << y->label().toStdString() << " in a viewer of "
                                                          << v->width() << "x" << v->height();
        QVector<double> ticks, subTicks;
        QVector<QString> labels;
        // Ticks are generated again from the axis's own ticker and current range to get positions
        // for two adjacent labels.
        y->ticker()->generate(y->range(), QLocale(), 'g', 6, ticks, &subTicks, &labels);
        EXPECT_FALSE(ticks.isEmpty()) << y->label().toStdString();
        if (ticks.size() < 2)
            continue;
        // The pixel gap between the first two ticks must be at least one label's height, so
        // adjacent value labels cannot overlap.
        const double apart = std::abs(y->coordToPixel(ticks.at(1)) - y->coordToPixel(ticks.at(0)));
        EXPECT_GE(apart, QFontMetrics(y->tickLabelFont()).height()) << y->label().toStdString();
    }
    v->close();
}

TEST_F(ChannelViewerTest, SpectraModeStartsWithTheFilterBoxOff) {
    auto* v = open(load(recording("10231", kStart, 20)), ViewSpectra);
    EXPECT_EQ(child<QComboBox>(v, "modeBox")->currentText(), "Spectra");
    // In spectra mode the power-line box starts disabled and set to Off.
    EXPECT_FALSE(child<QComboBox>(v, "powerLineBox")->isEnabled());
    EXPECT_EQ(child<QComboBox>(v, "powerLineBox")->currentText(), "Off");
    EXPECT_EQ(v->mode(), ViewSpectra);
    v->close();
}

} // namespace

namespace {
// Saves the windows for a look under a real display: ORV_SCREENSHOT_DIR=<folder>.
TEST_F(DecimatedViewerTest, ScreenshotsWhenAsked) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ORV_SCREENSHOT_DIR not set";
    auto& r = decimated(600);
    auto* v = open(load(r));
    v->resize(1400, 800);
    // Each wait lets the window lay out and paint before it is grabbed.
    QTest::qWait(300);
    v->grab().save(folder + "/channel-viewer-ts.png");
    child<QComboBox>(v, "modeBox")->setCurrentIndex(1);
    QTest::qWait(300);
    v->grab().save(folder + "/channel-viewer-spectra.png");
    v->close();
}
} // namespace
