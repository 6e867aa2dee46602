// Opening a project window over a synthetic project of 300 recordings (MT, CSAMT and TDEM
// receivers with their stacks) and 100 processed MT sites, and linking 500 TDEM to 500
// transmitter recordings.
//   Prints the construction time of the window (floor on one core: 20 s) with the peak resident
//   memory, and the time of one linking pass (floor: 100 ms).
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "sitebrowser/ProcessDataModel.h"
#include "windows/ProjectWindow.h"
#include "windows/TdemTxLinker.h"

#include "bench_app_project_window.h"
#include "support/SyntheticProcessedSites.h"
#include "support/SyntheticRecording.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace RC = RecordingDataCol;

namespace {

// Reads VmHWM, the kernel's peak resident set size for this process in kB, from /proc/self/status
// and returns it in MB. It returns 0 when the file cannot be opened or the line is missing.
double peakMB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Recording i starts 600 s after recording i-1, so recording 2 starts at 1600001200. Each
// recording lasts 8 s. The kind cycles with i % 3.
void writeRecordings(const QString& project, int count) {
    for (int i = 0; i < count; ++i) {
        orvtest::SyntheticRecording rec(project.toStdString());
        rec.start = 1600000000u + 600u * static_cast<uint32_t>(i);
        rec.durationSeconds = 8;
        const int kind = i % 3; // MT, CSAMT, TDEM
        // Kind 0 gets the standard MT channel set. The other two kinds get one E and one H channel
        // with one stack each, and differ only in surveyTechnique.
        if (kind == 0) {
            rec.addStandardMTChannels();
        } else {
            rec.surveyTechnique = kind == 1 ? 2 : 4;
            rec.addChannel(0, "E1").stacks.resize(1);
            rec.addChannel(2, "H1").stacks.resize(1);
        }
        rec.write();
    }
}

// The 100 sites and 300 recordings are written before the clock starts, so only the ProjectWindow
// constructor is timed. The printed row counts show whether the window saw all the data.
void benchWindow() {
    orvtest::ProcessedProject sites;
    for (int i = 0; i < 100; ++i)
        sites.writeMTSite(QString("S%1").arg(i), orvtest::siteUuid(i));
    writeRecordings(sites.path(), 300);

    QElapsedTimer clock;
    clock.start();
    auto* window = new ProjectWindow(projectbench::project(sites.path()));
    // Dividing nsecsElapsed by 1e6 gives milliseconds with sub-millisecond resolution.
    const double ms = clock.nsecsElapsed() / 1e6;
    std::printf("project window: %d recordings, %d sites: %.0f ms to build; peak resident %.1f MB\n",
                window->recordingModel()->rowCount(), window->processDataModel()->rowCount(), ms, peakMB());
    delete window;
}

// Items alternate between JEX (even i) and TDEM (odd i). Each consecutive pair shares the slot i /
// 2.
void benchLinks() {
    RecordingModel model;
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    QList<RecordingDataItem*> items;
    for (int i = 0; i < 1000; ++i) {
        const RecordingType type = i % 2 ? REC_TYPE_TDEM : REC_TYPE_JEX;
        RecordingDataItem* item = RecordingLoader::createItem(type);
        item->setData(RC::UniqueID, QString("r%1").arg(i));
        item->setData(RC::RecordingTypeCol, QVariant::fromValue(type));
        // Each pair gets its own 100 s slot, and the JEX start is 10 s earlier than its TDEM
        // partner. For example, i = 6 and i = 7 share slot 3: the JEX starts at t0+290, the TDEM
        // at t0+300, and both stop at t0+390.
        item->setData(RC::StartDateTime, t0.addSecs(100 * (i / 2) - (type == REC_TYPE_JEX ? 10 : 0)));
        item->setData(RC::StopDateTime, t0.addSecs(100 * (i / 2) + 90));
        items.append(item);
    }
    // The items are inserted before the clock starts, so only the linking pass is timed.
    model.insertRecs(items);
    QElapsedTimer clock;
    clock.start();
    const TdemTxLinker::Result result = TdemTxLinker::link(&model);
    std::printf("TDEM links: %d TDEM over 500 transmitter recordings: %.1f ms (%d changed)\n", result.tdem.size(),
                clock.nsecsElapsed() / 1e6, result.changed.size());
}

} // namespace

int main(int argc, char** argv) {
    const auto app = projectbench::application(argc, argv, "bench_app_windows");
    benchLinks();
    benchWindow();
    return 0;
}
