/*
 * Tests the time-series export path. TSExporter turns a loaded recording into a writer request,
 * and ExportRecProgressDlg runs recordings one at a time through TimeSeriesExporterThread. The
 * tests check the dialog's labels, progress bar, tray titles and output folder. RunnerTest writes
 * synthetic recordings into a temporary folder, loads them as RecordingDataItems and records tray
 * titles through TrayMessageHook. FixtureRunnerTest replaces the thread's writer factory with
 * FixtureWriter, whose static step count and throwing recording it resets in SetUp, and routes
 * exception dialogs to ErrorRecorder. Both fixtures clear their hooks in TearDown, and ModalDriver
 * bounds each modal exec() by a timeout.
 */
#include "exports/ExportRecProgressDlg.h"
#include "exports/TSExporter.h"
#include "exports/TimeSeriesExporterThread.h"

#include "common/ChannelDataCols.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "plots/TrayMessageHook.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"

#include "support/ModalDriver.h"
#include "support/SyntheticKinds.h"
#include "support/TempDir.h"

#include "vtlib/base/VtException.h"
#include "vtlib/results/TimeSeriesExporter.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>
#include <deque>
#include <memory>

namespace {

namespace CC = ChannelDataCols;

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the title is kept; tests compare the ordered list of titles, one per recording that
        // finished, was canceled or was aborted.
        TrayMessageHook::setHandler([this](const QString& title, const QString&) { tray << title; });
    }
    // The handler captures this, so it must be cleared before the fixture is destroyed.
    void TearDown() override { TrayMessageHook::setHandler({}); }

    // Each call gives the new recording a unique folder, id and start. The second one gets
    // "rec_2", id "10202" and a start of 1600000000 + 14400, so no two recordings share an id or a
    // time. Raw and decimated data are off until a caller turns them on.
    orvtest::SyntheticRecording& recording(uint32_t seconds) {
        // A deque keeps references to earlier recordings valid when later ones are appended, which
        // the returned reference relies on.
        recs.emplace_back(tmp.path());
        auto& r = recs.back();
        r.folderNameOverride = "rec_" + std::to_string(recs.size());
        r.instrumentId = std::to_string(10200 + recs.size());
        r.start = 1600000000u + 7200u * uint32_t(recs.size());
        r.durationSeconds = seconds;
        r.writeRaw = false;
        r.writeDecimated = false;
        return r;
    }
    // Writes the recording, then loads it from its folder. items owns the result, so the returned
    // pointer lives as long as the fixture; a failed load is reported but still returns nullptr.
    RecordingDataItem* load(orvtest::SyntheticRecording& r) {
        r.write();
        items.emplace_back(RecordingLoader::populateRecItem(QString::fromStdString(r.folderPath())));
        EXPECT_NE(items.back(), nullptr);
        return items.back().get();
    }
    // Converts an offset in seconds from the recording start into the UTC time that TSExporter and
    // the dialogs take.
    static QDateTime at(const orvtest::SyntheticRecording& r, qint64 s) {
        return QDateTime::fromSecsSinceEpoch(r.start + s, Qt::UTC);
    }

    orvtest::TempDir tmp{"orv_tsexport"};
    std::deque<orvtest::SyntheticRecording> recs;
    std::vector<std::unique_ptr<RecordingDataItem>> items;
    QStringList tray;
};

// A writer that takes its time: one byte per step into "<ID>_150.ts.json", stopping when cancelled;
// the writer of recording `throwFor` throws at step 5.
class FixtureWriter : public TimeSeriesExporter {
public:
    // Counts writers currently inside startExporting on any thread; the cancel test reads it from
    // the GUI thread.
    static inline std::atomic<int> running{0};
    // Read on each loop turn at 10 ms per step, so the default of 400 runs for about four seconds.
    static inline std::atomic<int> steps{400};
    static inline QString throwFor;

    explicit FixtureWriter(TSExporterData data) : m_data(std::move(data)) {}
    void startExporting() override {
        ++running;
        // The destructor runs on every exit, including the throw at step 5, so running always
        // returns to its earlier value.
        struct Leave {
            ~Leave() { --running; }
        } leave;
        const std::string path = m_data.outputFolder + "/" + m_data.recordingId + "_150.ts.json";
        std::ofstream out(path);
        // The file is listed before its first byte is written, so it is listed even when the loop
        // is cancelled or throws.
        m_exportedFiles.push_back(path);
        // The cancel flag is checked before each byte, so a cancel ends the writer within about
        // one step.
        for (int i = 0; i < steps && !isCancelled(); ++i) {
            // Compared with the recording id; the throwing test sets throwFor from the item's
            // display text.
            if (i == 5 && m_data.recordingId == throwFor.toStdString())
                throw VtException("Disk full", VT_LOCATION("test"), VT_WRITING_FAILED);
            out << 'x' << std::flush;
            m_progress = i + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Reached after a normal end or a cancel, never after the throw.
        m_finished = true;
    }

private:
    TSExporterData m_data;
};

class ErrorRecorder : public MessageBoxPresenter {
public:
    // Each error is stored as "title|text", so tests can check the text by its suffix.
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override { errors << title + "|" + text; }
    QStringList errors;
};

class FixtureRunnerTest : public RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        // The statics outlive each test, so they are reset before the dialog creates any writer.
        FixtureWriter::steps = 400;
        FixtureWriter::throwFor.clear();
        TimeSeriesExporterThread::setWriterFactory(
            [](TSExporterData data) { return std::make_unique<FixtureWriter>(std::move(data)); });
        VtExceptionHandler::setPresenter(&errors);
    }
    // Hooks are restored before the base TearDown; the presenter pointer refers to the errors
    // member, which dies with the fixture.
    void TearDown() override {
        TimeSeriesExporterThread::setWriterFactory({});
        VtExceptionHandler::setPresenter(nullptr);
        RunnerTest::TearDown();
    }
    // Builds count loaded recordings of 180 s with one E1 channel and no data on disk, which is
    // enough because FixtureWriter reads nothing.
    QList<RecordingDataItem*> decimated(int count) {
        QList<RecordingDataItem*> list;
        for (int i = 0; i < count; ++i) {
            auto& r = recording(180);
            r.decimationScheme = orvtest::makeScheme(1, 0, 10, 0, true, false);
            r.addChannel(0, "E1");
            list << load(r);
        }
        return list;
    }
    // Lists only the top level of the output folder, sorted by name.
    QStringList written() const { return QDir(out).entryList({"*.ts.json"}, QDir::Files, QDir::Name); }

    QString out = QString::fromStdString(tmp.path());
    ErrorRecorder errors;
};

} // namespace

// The expected values agree with a share of 10000 / count per recording, placed at index * share,
// plus v * share / total inside it. For example, 2999999 * 3333 / 3000000 gives 3332, which needs
// a 64-bit product. A zero total stays at the share's start, and a count past its total stays at
// the share's end.
TEST(TimeSeriesExportProgress, BarValuesStayInsideEachRecordingsShare) {
    const struct {
        qint64 v, total;
        int index, count, expected;
    } cases[] = {
        {10, 10, 0, 3, 3333},          {10, 10, 2, 3, 9999},
        {0, 10, 1, 3, 3333},           {2999999, 3000000, 0, 3, 3332}, // no 32-bit overflow
        {7, 0, 1, 3, 3333},            {20, 10, 0, 3, 3333},           // a total of 0; a count past its total
        {5, 10, 0, 1, 5000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportRecProgressDlg::barValue(c.v, c.total, c.index, c.count), c.expected)
            << c.v << "/" << c.total << " of recording " << c.index;
}

TEST_F(RunnerTest, RequestsFollowTheRecordingKind) {
    // MT with a 600-s period (code 13) exported over 25 minutes: two whole periods.
    auto& mt = recording(3600);
    mt.decimationScheme = orvtest::makeScheme(13, 0, 10, 0, true, false);
    mt.addStandardMTChannels();
    RecordingDataItem* mtItem = load(mt);
    // The first child's dipole length is expected to reach the request under the name E1.
    mtItem->child(0)->setData(CC::ChanDipoleLength, 49.5);
    // The 1500 s span is cut to whole 600 s periods: stop 1200 s after the start, total 2.
    TSExporter mtExport(mtItem, QString::fromStdString(tmp.path()), at(mt, 0), at(mt, 1500));
    EXPECT_TRUE(mtExport.hasRequest());
    EXPECT_EQ(mtExport.request().recordingKind, 0);
    EXPECT_EQ(mtExport.request().segmentLength, 600u);
    EXPECT_EQ(mtExport.request().stopTime, mt.start + 1200);
    EXPECT_EQ(mtExport.total(), 2);
    EXPECT_FLOAT_EQ(mtExport.request().dipoleLengths.at("E1"), 49.5f);
    EXPECT_EQ(mtExport.request().instrumentType, "KVR-4M");

    // CSAMT with two switched-on channels of 40 and 60 stacks.
    auto& cs = recording(600);
    orvtest::makeCsamt(cs);
    auto& e1 = cs.addChannel(0, "E1");
    auto& e2 = cs.addChannel(1, "E2");
    e1.stacks = orvtest::makeStacks(40, 24, 2400.f, 8.f, cs.start, 1, [](double) { return 0.5; });
    e2.stacks = orvtest::makeStacks(60, 24, 2400.f, 8.f, cs.start, 1, [](double) { return 0.5; });
    // Default-constructed start and stop times; the total of 100 is the 40 and 60 stacks of the
    // two channels added together.
    TSExporter csExport(load(cs), QString::fromStdString(tmp.path()), {}, {});
    EXPECT_EQ(csExport.request().recordingKind, 1);
    EXPECT_EQ(csExport.total(), 100);
    EXPECT_EQ(csExport.request().stackedReaders.size(), 2u);
    EXPECT_EQ(csExport.request().stations.size(), 2u);

    // JEX: kind 2, no stations and no DC.
    auto& jex = recording(600);
    orvtest::makeJex(jex);
    // Only the first channel gets stacks.
    jex.channels.front().stacks = orvtest::makeStacks(5, 24, 2400.f, 8.f, jex.start, 1, [](double) { return 0.5; });
    TSExporter jexExport(load(jex), QString::fromStdString(tmp.path()), {}, {});
    EXPECT_EQ(jexExport.request().recordingKind, 2);
    EXPECT_TRUE(jexExport.request().stations.empty());
    EXPECT_TRUE(jexExport.request().extraDC.empty());

    // TDEM: no writer exists for it, so nothing is requested.
    auto& tdem = recording(600);
    tdem.addStandardMTChannels();
    orvtest::makeTdem(tdem);
    TSExporter tdemExport(load(tdem), QString::fromStdString(tmp.path()), {}, {});
    EXPECT_FALSE(tdemExport.hasRequest());
}

TEST_F(RunnerTest, ThreeRecordingsExportOneAfterAnotherAndTheDialogClosesItself) {
    QList<RecordingDataItem*> list;
    for (int i = 0; i < 3; ++i) {
        auto& r = recording(180);
        r.decimationScheme = orvtest::makeScheme(1, 0, 10, 0, true, false);
        // The real writer reads decimated data, so it is written here.
        r.writeDecimated = true;
        r.addChannel(0, "E1").signal = [](double t) { return std::sin(t); };
        r.addChannel(2, "H1").signal = [](double t) { return std::cos(t); };
        list << load(r);
    }
    const QString out = QString::fromStdString(tmp.path()) + "/out";
    QDir().mkpath(out);
    ExportRecProgressDlg dlg(list, "P", out, {}, {});
    EXPECT_EQ(dlg.findChild<QLabel*>("progressLabel")->text(), "Exporting Recording 1 of 3...");
    // Bounds exec() at 30 s; the dialog needs no input.
    ModalDriver running(30000); // the dialog runs by itself; nothing to answer
    // Saves a screenshot only when the variable names a folder.
    if (const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR"); !folder.isEmpty())
        QTimer::singleShot(100, &dlg, [&dlg, folder] { dlg.grab().save(folder + "/export_progress.png"); });
    QElapsedTimer clock;
    clock.start();
    dlg.exec();
    EXPECT_FALSE(running.timedOut());
    // At least 3.5 s shows the dialog counted down before closing itself.
    EXPECT_GE(clock.elapsed(), 3500) << "closes after its count-down";
    EXPECT_EQ(dlg.findChild<QLabel*>("progressLabel")->text(), "Finished");
    // 10000 is the bar's full scale, as in the barValue cases.
    EXPECT_EQ(dlg.findChild<QProgressBar*>("progressBar")->value(), 10000);
    EXPECT_EQ(tray, (QStringList{"Export finished", "Export finished", "Export finished"}));
    QStringList files;
    QDirIterator it(out, {"*.ts.json"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QFileInfo(it.next()).fileName();
    // Each recording must have left at least one file whose name starts with its instrument id, in
    // any subfolder.
    for (const auto& r : recs)
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const QString& f) {
            return f.startsWith(QString::fromStdString(r.instrumentId));
        })) << r.instrumentId;
}

TEST_F(FixtureRunnerTest, CancelReturnsOnlyOnceTheWriterHasStoppedAndLeavesNoFile) {
    // At 10 ms per step this would run for about 1000 s, so only a cancel can end it within the 10
    // s checked below.
    FixtureWriter::steps = 100000; // minutes: only a cancel ends it
    ExportRecProgressDlg dlg(decimated(2), "P", out, {}, {});
    QStringList seen;
    ModalDriver driver(20000);
    // Waits until the dialog is the modal widget, exactly one writer runs and its file exists.
    driver.then([&](QWidget* w) { return w == &dlg && FixtureWriter::running == 1 && !written().isEmpty(); },
                [&](QWidget*) {
                    // Lets the writer write some bytes so the cancel hits a partly written file.
                    QTest::qWait(300);
                    // Exactly one file is expected, since recordings export one after another.
                    seen = written();
                    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
                    if (!shots.isEmpty())
                        dlg.grab().save(shots + "/export_progress_running.png");
                    dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
                    // The label changes as soon as Cancel is clicked, while the writer may still
                    // be running.
                    EXPECT_EQ(dlg.findChild<QLabel*>("progressLabel")->text(), "Canceling...");
                    if (!shots.isEmpty())
                        dlg.grab().save(shots + "/export_progress_canceling.png");
                });
    QElapsedTimer clock;
    clock.start();
    dlg.exec();
    EXPECT_TRUE(driver.done());
    EXPECT_FALSE(driver.timedOut());
    // exec() must not return before the writer thread has left startExporting.
    EXPECT_EQ(FixtureWriter::running, 0) << "exec() returned while the writer still ran";
    EXPECT_EQ(seen.size(), 1);
    EXPECT_TRUE(written().isEmpty()) << written().join(", ").toStdString();
    // A single tray title shows that the second recording never started.
    EXPECT_EQ(tray, QStringList{"Export canceled"});
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(FixtureRunnerTest, AWriterThatThrowsLeavesNoFileAndTheNextRecordingStarts) {
    FixtureWriter::steps = 20;
    const QList<RecordingDataItem*> list = decimated(2);
    // The test relies on the display text matching the id that FixtureWriter compares against.
    const QString first = list[0]->data(0, Qt::DisplayRole).toString();
    const QString second = list[1]->data(0, Qt::DisplayRole).toString();
    // Twenty steps last about 200 ms, and the first recording throws at step 5.
    FixtureWriter::throwFor = first;
    ExportRecProgressDlg dlg(list, "P", out, {}, {});
    ModalDriver running(30000);
    dlg.exec();
    EXPECT_FALSE(running.timedOut());
    EXPECT_EQ(errors.errors.size(), 1) << errors.errors.join("; ").toStdString();
    EXPECT_TRUE(errors.errors.value(0).endsWith("|Disk full"));
    // The first recording is aborted and the second still runs to its end.
    EXPECT_EQ(tray, (QStringList{"Export aborted", "Export finished"}));
    EXPECT_EQ(written(), QStringList{second + "_150.ts.json"}) << "the aborted export of " << first.toStdString();
}
