// The field noise-test window: a real processing task on a small synthetic recording.
#include "pnt/DialogPNTPlot.h"

#include "common/VtFileDialog.h"
#include "core/MessageBoxPresenter.h"
#include "core/ProcessTask.h"
#include "core/VtExceptionHandler.h"
#include "plots/VtPntPlot.h"
#include "sites/PNTProcessSite.h"
#include "support/SyntheticRecording.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QSettings>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Records the error boxes instead of showing them.
class ErrorRecorder : public MessageBoxPresenter {
public:
    // Installs itself as the error presenter and restores the previous one on destruction, so it
    // catches only errors raised while it lives.
    ErrorRecorder() : m_previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~ErrorRecorder() override { VtExceptionHandler::setPresenter(m_previous); }
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        // Stores each error as "title|text".
        errors << title + "|" + text;
    }
    QStringList errors;

private:
    MessageBoxPresenter* m_previous;
};

struct Field {
    // A synthetic recording of the given length, cut into 10-second raw files, with three channels
    // E1, E2 and H1.
    explicit Field(unsigned seconds, const QString& station = "SYN01") : rec(dir.path()) {
        rec.durationSeconds = seconds;
        rec.rawSecondsPerFile = 10;
        rec.stationName = station.toStdString();
        const char* tags[] = {"E1", "E2", "H1"};
        for (int i = 0; i < 3; ++i) {
            auto& ch = rec.addChannel(i, tags[i]);
            // A common signal in every channel plus a little of its own, so coherence is high.
            ch.signal = [i](double t) {
                return (i < 2 ? 1e-3 : 0.1) *
                       (std::sin(2 * M_PI * 4 * t) + 0.1 * std::sin(2 * M_PI * (7 + i) * t));
            };
        }
        folder = QString::fromStdString(rec.write());

        // Only columns 3, 22 and 96 of the single row are filled: station, instrument id and
        // recording folder.
        model.setColumnCount(97);
        model.setRowCount(1);
        model.setData(model.index(0, 3), station);
        model.setData(model.index(0, 22), QString::fromStdString(rec.instrumentId));
        model.setData(model.index(0, 96), folder);

        params.uuid = QString(); // the field set-up leaves it empty
        params.siteName = "10128 - " + station;
        params.processType = PROCESS_PARALLEL_WHITE_NOISE;
        params.startTime = rec.start;
        // The processing window covers the whole recording.
        params.stopTime = rec.start + seconds;
        for (int i = 0; i < 3; ++i) {
            ChanParams p;
            p.empty = false;
            p.tag = tags[i];
            p.tsPath = rec.filePrefix(rec.channels[size_t(i)]);
            p.recStartTime = rec.start;
            p.channelType = i < 2 ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC;
            // Dipole length 2 for the E channels, 1 for H1.
            p.dipoleLength = i < 2 ? 2.0 : 1.0;
            p.lpf = 10000;
            p.posResistance = 1500;
            p.negResistance = 2500;
            params.channels.insert(ProcessingComponents(i), p);
        }
    }
    // The caller owns the returned dialog and deletes it.
    DialogPNTPlot* open() { return new DialogPNTPlot(params, model.index(0, 0), nullptr, nullptr); }

    orvtest::TempDir dir;
    orvtest::SyntheticRecording rec;
    QString folder;
    QStandardItemModel model;
    ProcParams params;
};

// Polls every 10 ms up to the limit. qWait processes events, so queued results arrive in the
// meantime. The return value is the final check of the predicate.
template <typename Pred> bool waitFor(Pred pred, int ms = 30000) {
    for (int i = 0; i < ms / 10 && !pred(); ++i)
        QTest::qWait(10);
    return pred();
}

QList<QCPGraph*> graphsOf(VtPntPlot* plot) {
    QList<QCPGraph*> out;
    for (int i = 0; i < plot->plot->graphCount(); ++i)
        out << plot->plot->graph(i);
    return out;
}

void clearWindowSettings() {
    QSettings().remove("PNTWindow");
}

// Counts this process's threads from /proc, so this works on Linux only.
int threadCount() {
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

TEST(DialogPNTPlotTest, ProcessesLiveAndReloadsTheGraphsOfThePair) {
    Field field(40);
    DialogPNTPlot* dialog = field.open();
    VtPntPlot* plot = dialog->plot();
    ASSERT_EQ(plot->channel1Combo->count(), 3);
    EXPECT_TRUE(plot->channel1Combo->currentText().contains("E1"))
        << plot->channel1Combo->currentText().toStdString();
    EXPECT_TRUE(plot->channel2Combo->currentText().contains("E2"))
        << plot->channel2Combo->currentText().toStdString();
    // The graphs are built only when the first results arrive.
    EXPECT_EQ(plot->plot->graphCount(), 0) << "no graphs before the first results";
    EXPECT_EQ(dialog->getTitle(), "10128 - SYN01 - Parallel Processing ");

    // Five graphs: the two channel signals, noise, coherence and signal ratio.
    ASSERT_TRUE(waitFor([&] { return plot->plot->graphCount() == 5; }));
    const QList<QCPGraph*> first = graphsOf(plot);
    EXPECT_EQ(first.at(2)->name(), "Noise");
    EXPECT_EQ(first.at(3)->name(), "Coherence");
    EXPECT_EQ(first.at(4)->name(), "Signal ratio");
    EXPECT_TRUE(first.at(0)->name().endsWith(" Signal"));
    ASSERT_TRUE(waitFor([&] { return !dialog->task()->isRunning(); }));
    EXPECT_EQ(dialog->task()->status(), PROCESS_DONE);
    EXPECT_EQ(dialog->progressBar()->value(), 100);
    // Later results reload data into the same graph objects; the comparison is by pointer.
    EXPECT_EQ(graphsOf(plot), first) << "later results reload the graphs";
    EXPECT_GT(first.at(0)->dataCount(), 0);
    // One point per output frequency.
    EXPECT_EQ(first.at(0)->dataCount(), dialog->site()->output.getFrequencies().size());

    // Another channel 2 rebuilds the graphs for the new pair.
    plot->channel2Combo->setCurrentIndex(2);
    // Channel 2 now shows H1, the third entry. Graph 1 holds that channel's data, which equals
    // magnitude2 of pair (0, 2).
    ASSERT_EQ(plot->plot->graphCount(), 5);
    EXPECT_TRUE(plot->plot->graph(1)->name().contains("H1"));
    const auto& pair = dialog->site()->output.getPairData(0, 2);
    EXPECT_DOUBLE_EQ(plot->plot->graph(1)->data()->at(0)->value, pair.magnitude2.at(0));
    delete dialog;
}

TEST(DialogPNTPlotTest, ChannelChangeBeforeResultsIsDrawnByTheFirstResults) {
    Field field(30);
    DialogPNTPlot* dialog = field.open();
    VtPntPlot* plot = dialog->plot();
    // The channel is changed before any results exist; no graph appears until the first results
    // do.
    plot->channel1Combo->setCurrentIndex(2); // before any results
    EXPECT_EQ(plot->plot->graphCount(), 0);
    ASSERT_TRUE(waitFor([&] { return plot->plot->graphCount() == 5; }));
    const QList<QCPGraph*> built = graphsOf(plot);
    EXPECT_TRUE(built.at(0)->name().contains("H1")) << built.at(0)->name().toStdString();
    ASSERT_TRUE(waitFor([&] { return !dialog->task()->isRunning(); }));
    EXPECT_EQ(graphsOf(plot), built);
    EXPECT_GT(built.at(0)->dataCount(), 0);
    delete dialog;
}

TEST(DialogPNTPlotTest, RecordingTooShortForAnEstimateReportsAndCloses) {
    ErrorRecorder errors;
    // One second is too short for any cross power. The dialog reports this once and closes itself,
    // and WA_DeleteOnClose deletes it, which nulls the QPointer.
    Field field(1);
    QPointer<DialogPNTPlot> dialog = field.open();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    ASSERT_TRUE(waitFor([&] { return dialog.isNull(); }));
    // Flushes pending events so the error box reaches the recorder before it is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.errors.size(), 1);
    EXPECT_TRUE(errors.errors[0].endsWith("|Processing failed. No cross powers generated"))
        << errors.errors[0].toStdString();
}

TEST(DialogPNTPlotTest, ClosingDuringProcessingWaitsForTheThread) {
    Field field(120);
    const int before = threadCount();
    DialogPNTPlot* dialog = field.open();
    // Waits until processing is running, at which point an extra thread exists.
    ASSERT_TRUE(waitFor([&] { return dialog->task()->status() == PROCESS_PROCESSING; }));
    EXPECT_GT(threadCount(), before);
    // Deleting the dialog waits for the processing thread, so the thread count falls back at once.
    delete dialog;
    EXPECT_LE(threadCount(), before) << "the processing thread has ended before the window is gone";
}

TEST(DialogPNTPlotTest, WindowPlaceIsRemembered) {
    // With no stored place, the first window opens maximized.
    clearWindowSettings();
    Field field(1);
    // Swallows the error for the one-second recording while the windows are open.
    ErrorRecorder errors;
    auto* first = field.open();
    EXPECT_TRUE(first->isMaximized()) << "first use";
    first->setWindowState(Qt::WindowNoState);
    first->resize(800, 600);
    first->move(100, 100);
    delete first;

    auto* second = field.open();
    EXPECT_FALSE(second->isMaximized());
    EXPECT_EQ(second->size(), QSize(800, 600));
    EXPECT_EQ(second->pos(), QPoint(100, 100));
    // The maximized state is stored when the window is deleted, and the next window opens
    // maximized again.
    second->setWindowState(Qt::WindowMaximized);
    delete second;

    auto* third = field.open();
    EXPECT_TRUE(third->isMaximized());
    delete third;
    clearWindowSettings();
}

TEST(DialogPNTPlotTest, CsvNameReplacesColonsAndWritesThePair) {
    // A station name with a colon; the suggested file name replaces it with '.'.
    Field field(30, "A:B");
    DialogPNTPlot* dialog = field.open();
    ASSERT_TRUE(waitFor([&] { return !dialog->task()->isRunning(); }));
    const QString target = field.folder + "/pair.csv";
    VtFileDialog::Request asked;
    // Answers the file dialog with the target path and keeps the request so its key, caption and
    // suggested name can be checked.
    VtFileDialog::setAnswerer([&](const VtFileDialog::Request& r) {
        asked = r;
        return QStringList{target};
    });
    emit dialog->plot()->saveToCsvRequested();
    // Clears the answerer again so later tests get the normal dialog.
    VtFileDialog::setAnswerer({});
    EXPECT_EQ(asked.key, "PNTPlot");
    EXPECT_EQ(asked.caption, "Export to CSV");
    EXPECT_FALSE(asked.dir.contains(':'));
    EXPECT_TRUE(asked.dir.startsWith("Parallel Test - 10128 - A.B - ")) << asked.dir.toStdString();
    EXPECT_TRUE(asked.dir.endsWith(".csv"));
    QFile csv(target);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Expects more than three lines in the written CSV.
    EXPECT_GT(csv.readAll().count('\n'), 3);
    delete dialog;
}
