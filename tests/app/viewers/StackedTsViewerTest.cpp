/*
 * Drives the stacked time-series viewer with synthetic CSAMT recordings written to a temporary
 * folder and loaded through the recording loader into a real model and proxy. Each test builds
 * recordings with csamt() and turns them into proxy indexes with load(). It then opens a viewer on
 * one recording or on channel rows of several, and checks the stacks, samples, time axis, widgets
 * or errors the viewer shows. Every sample of a stack equals that stack's index, so a shown value
 * tells which stack is on screen. Tests create viewers with new and close them; TearDown flushes
 * deferred deletions and deletes any viewer a failing test left open.
 */
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "viewers/StackedTsViewer.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include "vtlib/base/VtException.h"

#include <QApplication>
#include <QPointer>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>

namespace {

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

class StackedViewerTest : public ::testing::Test {
protected:
    void SetUp() override { proxy.setSourceModel(&model); }
    // Deferred deletes are flushed first, so viewers already closed are not deleted a second time;
    // each QPointer turns null if an earlier delete already took its widget down, and deleting
    // null does nothing.
    void TearDown() override {
        // Closed viewers go on the deferred deletion; a window a failed test left open goes here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QPointer<QWidget>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<StackedTsViewer*>(w))
                open << w;
        for (const QPointer<QWidget>& w : open)
            delete w.data();
    }
    // A CSAMT recording with one electric channel E1 holding `count` stacks from `firstTime`, 10 s apart.
    orvtest::SyntheticRecording& csamt(const std::string& id, uint32_t firstTime, unsigned count) {
        // A deque keeps references to earlier recordings valid when a new one is added, and both
        // the returned reference and the tests' locals depend on that.
        recs.emplace_back(tmp.path());
        auto& r = recs.back();
        r.instrumentId = id;
        r.start = firstTime;
        r.folderNameOverride = "csamt_" + id;
        // The editRecmeta hook below also adds a CSAMT layout with line index 1 to the recording
        // metadata.
        r.surveyTechnique = 2;
        r.writeRaw = false;
        r.writeDecimated = false;
        r.editRecmeta = [](nlohmann::json& j) { j["layout"]["csamt_layout"] = {{"line_idx", 1}}; };
        auto& e1 = r.addChannel(0, "E1");
        for (unsigned k = 0; k < count; ++k) {
            // Stack k starts 10 * k s after the first, carries a transmitter frequency of 2 * (k +
            // 1) Hz, and holds 240 samples at 2400 Hz (0.1 s), all equal to k.
            orvtest::StackRecord s;
            s.sampleRate = 2400.f;
            s.time = firstTime + 10 * k;
            s.txFrequency = 2.0f * (k + 1);
            s.samples.assign(240, float(k));
            e1.stacks.push_back(s);
        }
        return r;
    }
    QModelIndex load(orvtest::SyntheticRecording& r) {
        // The files are written before the loader reads the folder, and the row is found by its
        // path column rather than assumed to be the last one inserted.
        r.write();
        RecordingDataItem* item = RecordingLoader::populateRecItem(QString::fromStdString(r.folderPath()));
        EXPECT_NE(item, nullptr);
        model.insertRecs({item});
        for (int row = 0; row < proxy.rowCount(); ++row)
            if (proxy.index(row, RC::FilePath).data().toString() == QString::fromStdString(r.folderPath()))
                return proxy.index(row, 0);
        // On failure an invalid index is returned, and the caller passes it on to the viewer as it
        // is.
        ADD_FAILURE() << "recording not in the model";
        return {};
    }
    static int viewerCount() {
        // Deferred deletes are flushed first, so a viewer that was closed or that deleted itself
        // no longer counts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<StackedTsViewer*>(w) != nullptr;
        return n;
    }
    template <class T>
    static T* child(StackedTsViewer* v, const char* name) {
        // A missing widget is reported with its object name, but null is still returned to the
        // caller.
        T* w = v->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    orvtest::TempDir tmp{"orv_stackview"};
    std::deque<orvtest::SyntheticRecording> recs;
    RecordingModel model;
    RecordingProxyModel proxy;
};

TEST_F(StackedViewerTest, ChannelFolderMustHoldExactlyOneStackedFile) {
    auto& r = csamt("10001", 1600000000u, 3);
    const QModelIndex rec = load(r);
    // The channel folder is the one holding E1's stacked file, and a second copy placed there
    // makes two stacked files.
    const QString folder = QFileInfo(QString::fromStdString(r.stackedFilePath(r.channel("E1")))).absolutePath();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(r.stackedFilePath(r.channel("E1"))), folder + "/extra.stacked"));
    const int before = viewerCount();
    try {
        (new StackedTsViewer(FreqRangeStruct{}, ViewTimeSeries))->loadRecording(QPersistentModelIndex(rec));
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "Unexpected number of files found when loading channel " +
                                 QDir(folder).absolutePath().toStdString());
    }
    EXPECT_EQ(viewerCount(), before);

    // A link named like a stacked file does not count.
    ASSERT_TRUE(QFile::remove(folder + "/extra.stacked"));
    ASSERT_TRUE(QFile::link(QString::fromStdString(r.stackedFilePath(r.channel("E1"))), folder + "/link.stacked"));
    auto* v = new StackedTsViewer(FreqRangeStruct{}, ViewTimeSeries);
    v->loadRecording(QPersistentModelIndex(rec));
    // With the link ignored the load succeeds: 3 stacks, and 240 samples at 2400 Hz put the last
    // time at start + 239 / 2400 s.
    EXPECT_EQ(v->stackCount(), 3u);
    EXPECT_EQ(v->shownSamples()["E1"].size(), 240u);
    EXPECT_EQ(v->shownTimeAxis().size(), 240);
    EXPECT_EQ(v->shownTimeAxis().last(), 1600000000.0 + 239 / 2400.0);
    v->close();
}

TEST_F(StackedViewerTest, ElectricDescriptionNamesDipoleGainsOffsetAndFilter) {
    const QModelIndex rec = load(csamt("10001", 1000, 3));
    // These cells are written through the proxy's edit role on the E1 channel row, the only row
    // under the recording, before the viewer reads them.
    const struct {
        int column;
        QVariant value;
    } cells[] = {{CC::ChanDipoleLength, 100.0}, {CC::ChanGainCol, 1},     {CC::ChanPreAmp, 4.0},
                 {CC::ChanAttenuator, 1.0},     {CC::ChanDC, 0.0012},    {CC::ChanLowPassFilter, 10000}};
    for (const auto& c : cells)
        ASSERT_TRUE(proxy.setData(proxy.index(0, c.column, rec), c.value, Qt::EditRole)) << c.column;
    auto* v = new StackedTsViewer(FreqRangeStruct{}, ViewTimeSeries);
    v->loadRecording(QPersistentModelIndex(rec));
    // getElecChanMetadata(0) builds this text from the six cells just set.
    EXPECT_EQ(v->getElecChanMetadata(0),
              "Total Dipole:100 m Gain: x4(Attenuator OFF Preamp ON) DC Offset: 0.0012V LPF: 10000Hz");
    v->close();
}

TEST_F(StackedViewerTest, SeveralRecordingsAlignOnTheLatestFirstStack) {
    // The first stacks are at 1000, 1010 and 1010, with 10, 9 and 12 stacks 10 s apart. The latest
    // first stack, 1010, is stack index 1 of recording a, so a gets offset 1 and the others 0.
    const QModelIndex a = load(csamt("10001", 1000, 10));
    const QModelIndex b = load(csamt("10002", 1010, 9));
    const QModelIndex c = load(csamt("10003", 1010, 12));
    QList<QPersistentModelIndex> channels;
    for (const QModelIndex& rec : {a, b, c})
        channels << QPersistentModelIndex(proxy.index(0, 0, rec));
    auto* v = new StackedTsViewer(FreqRangeStruct{}, ViewTimeSeries);
    v->loadRecordings(channels);
    EXPECT_EQ(v->windowTitle(), "Multi Instrument Time Series Viewer");
    EXPECT_EQ(v->stackOffset("10001-E1"), 1);
    EXPECT_EQ(v->stackOffset("10002-E1"), 0);
    EXPECT_EQ(v->stackOffset("10003-E1"), 0);
    // After the offsets, 9, 9 and 12 stacks remain, and the viewer keeps the smallest count, 9.
    EXPECT_EQ(v->stackCount(), 9u);
    // Stack 1 of the first recording is its second (sample value 1); the others their first.
    EXPECT_DOUBLE_EQ(v->shownSamples()["10001-E1"].front(), 1.0);
    EXPECT_DOUBLE_EQ(v->shownSamples()["10002-E1"].front(), 0.0);
    EXPECT_DOUBLE_EQ(v->getFreqAtIndex(1), 2.0); // the limiting channel's first stack
    v->close();
}

TEST_F(StackedViewerTest, SteppingCoalescedTypingAndTheStartInUtc) {
    // A zone 5 h 30 min east of UTC must not show in the GPS start.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "UTC-05:30");
    tzset();
    auto* v = new StackedTsViewer(FreqRangeStruct{}, ViewTimeSeries);
    v->loadRecording(QPersistentModelIndex(load(csamt("10001", 1600000000u, 15))));
    auto* prev = child<QPushButton>(v, "prevButton");
    auto* next = child<QPushButton>(v, "nextButton");
    auto* box = child<QSpinBox>(v, "stackBox");
    // 1600000000 s is 2020-09-13 12:26:40 UTC, and the box shows it with no zone offset added.
    EXPECT_EQ(child<QDateTimeEdit>(v, "startTimeBox")->text(), "2020-09-13 12:26:40.000");
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    // Stacks are counted from 1: next moves from stack 1 to stack 2 and enables prev.
    next->click();
    EXPECT_EQ(v->currentStack(), 2u);
    EXPECT_TRUE(prev->isEnabled());

    // "1" then "2" within the coalescing time: stack 12.
    box->setValue(1);
    box->setValue(12);
    // The coalescing timer fires once; a busy machine may take longer than its interval.
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->currentStack() == 12u; }, 5000));
    EXPECT_EQ(v->currentStack(), 12u);
    EXPECT_EQ(box->value(), 12);
    // Stack 12 starts 10 * 11 = 110 s after the first stack, at 12:28:30.
    EXPECT_EQ(child<QDateTimeEdit>(v, "startTimeBox")->text(), "2020-09-13 12:28:30.000");

    box->setValue(15);
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->currentStack() == 15u; }, 5000));
    // Stack 15 is the last of the 15 stacks, so next is disabled.
    EXPECT_FALSE(next->isEnabled());
    v->close();
    // TZ is restored, or unset if it was unset before, and re-read, so later tests run in the
    // process's own zone.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

} // namespace

namespace {
// Saves the window for a look under a real display: ORV_SCREENSHOT_DIR=<folder>.
TEST_F(StackedViewerTest, ScreenshotWhenAsked) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ORV_SCREENSHOT_DIR not set";
    auto& r = csamt("10001", 1600000000u, 20);
    // Each stack becomes a sine at its own transmitter frequency, sampled at 2400 Hz, so stacks
    // look different in the image.
    for (auto& s : r.channel("E1").stacks)
        for (size_t i = 0; i < s.samples.size(); ++i)
            s.samples[i] = float(std::sin(2 * M_PI * s.txFrequency * i / 2400.0));
    auto* v = new StackedTsViewer(FreqRangeStruct{1000.0, 0.1}, ViewTimeSeries);
    v->loadRecording(QPersistentModelIndex(load(r)));
    v->resize(1400, 700);
    child<QPushButton>(v, "nextButton")->click();
    // The wait lets the window lay out and paint after the click before it is grabbed.
    QTest::qWait(300);
    v->grab().save(folder + "/stacked-viewer.png");
    v->close();
}
} // namespace
