// Recording exports at field scale.
// (a) One channel-day of a continuous 150 Hz level exported as time-series JSON through the runner
//     (progress dialog, exporter and worker thread, progress pulled every 100 ms) against the
//     writer alone on the same request: both times and the runner's share of the writer's
//     throughput. Floor: 0.9.
// (b) The recording report CSV of 1000 recordings, each recording's metadata file rewritten on
//     the GUI thread with its export date. Floor: under 30 s.
#include "common/VtFileDialog.h"
#include "exports/ExportRecProgressDlg.h"
#include "exports/RecCSVExporter.h"
#include "exports/TSExporter.h"
#include "plots/TrayMessageHook.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"
#include "vtlib/results/MTTSJsonExporter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>

namespace {
double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Sums the sizes of plain files directly in the folder, not in subfolders. The two export outputs
// are compared by this total only.
qint64 folderBytes(const QString& folder) {
    qint64 bytes = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        bytes += f.size();
    return bytes;
}
} // namespace

int main(int argc, char** argv) {
    // Test mode and the redirected QSettings paths keep this run's standard locations and settings
    // inside temporary folders.
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settingsHome;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());
    // Tray messages go to a handler that drops them.
    TrayMessageHook::setHandler([](const QString&, const QString&) {});

    orvtest::TempDir tmp{"orv_bench_recexport"};
    const QString root = QString::fromStdString(tmp.path());

    // (a) one channel-day at 150 Hz, ten-minute periods
    orvtest::SyntheticRecording day(tmp.path());
    // A full day; with writeRaw false no raw files are written.
    day.durationSeconds = 86400;
    day.decimationScheme = orvtest::makeScheme(13, 0, 0, 0, true, false);
    day.decimatedSecondsPerFile = 3600;
    day.writeRaw = false;
    day.addChannel(0, "E1").signal = [](double t) { return 1e-3 * std::sin(0.7 * t); };
    // This time covers writing and loading the recording, not exporting it.
    auto t0 = std::chrono::steady_clock::now();
    day.write();
    std::unique_ptr<RecordingDataItem> item(
        RecordingLoader::populateRecItem(QString::fromStdString(day.folderPath())));
    // A null item means the folder could not be loaded, which ends the run.
    if (!item) {
        std::printf("synthetic recording could not be loaded\n");
        return 1;
    }
    std::printf("one channel-day at 150 Hz written and loaded in %.1f s\n", seconds(t0));

    const QString alone = root + "/alone";
    const QString runner = root + "/runner";
    QDir().mkpath(alone);
    QDir().mkpath(runner);
    TSExporter request(item.get(), alone, {}, {});
    {
        // Runs the writer on the request TSExporter builds for the alone folder. The closing brace
        // destroys it before the clock is read, so its destruction is timed too.
        MTTSJsonExporter writer(request.request());
        t0 = std::chrono::steady_clock::now();
        writer.startExporting();
    }
    const double writerSeconds = seconds(t0);

    double runnerSeconds = 0;
    {
        ExportRecProgressDlg dlg({item.get()}, "Bench", runner, {}, {});
        // The run ends at "Finished"; the count-down after it is not export time.
        QTimer finishedWatch;
        auto* label = dlg.findChild<QLabel*>("progressLabel");
        QObject::connect(&finishedWatch, &QTimer::timeout, [&] {
            // Polled every 5 ms, so the time can be up to one interval late. The zero check keeps
            // only the first Finished, and done(0) ends exec before the count-down.
            if (label->text() == "Finished" && runnerSeconds == 0) {
                runnerSeconds = seconds(t0);
                dlg.done(0);
            }
        });
        finishedWatch.start(5);
        t0 = std::chrono::steady_clock::now();
        dlg.exec();
    }
    const qint64 aloneBytes = folderBytes(alone);
    const qint64 runnerBytes = folderBytes(runner);
    // Ratio of times for the same data: writer 2.0 s and runner 2.2 s give 0.91. It is 0 if the
    // runner never reached Finished. Only total byte counts are compared.
    std::printf("time-series JSON of one channel-day (%.0f MB): writer alone %.2f s, runner %.2f s, "
                "runner/writer throughput %.2f (floor 0.90)%s\n",
                aloneBytes / 1e6, writerSeconds, runnerSeconds,
                runnerSeconds > 0 ? writerSeconds / runnerSeconds : 0.0,
                aloneBytes == runnerBytes && aloneBytes > 0 ? "" : " FILES DIFFER");

    // (b) report of 1000 recordings
    const QString library = root + "/library";
    QDir().mkpath(library);
    // A deque keeps references to earlier recordings valid while more are added.
    std::deque<orvtest::SyntheticRecording> recs;
    std::vector<std::unique_ptr<RecordingDataItem>> items;
    QList<RecordingDataItem*> list;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        recs.emplace_back(library.toStdString());
        auto& r = recs.back();
        r.instrumentId = std::to_string(20000 + i);
        // Distinct instrument ids 20000 to 20999 and start times an hour apart; no raw or
        // decimated samples are written.
        r.start = 1600000000u + 3600u * uint32_t(i);
        r.writeRaw = false;
        r.writeDecimated = false;
        r.addStandardMTChannels();
        r.write();
        items.emplace_back(RecordingLoader::populateRecItem(QString::fromStdString(r.folderPath())));
        // Recordings that fail to load are left out, so the report may list fewer than 1000.
        if (items.back())
            list << items.back().get();
    }
    std::printf("1000 recordings written and loaded in %.1f s\n", seconds(t0));
    const QString report = root + "/report.csv";
    // The file dialog is answered with the report path without opening a window. The answerer is
    // cleared again after the export.
    VtFileDialog::setAnswerer([report](const VtFileDialog::Request&) { return QStringList{report}; });
    RecCSVExporter exporter(list);
    t0 = std::chrono::steady_clock::now();
    const bool written = exporter.createCSV();
    const double reportSeconds = seconds(t0);
    VtFileDialog::setAnswerer({});
    std::printf("report CSV of %d recordings: %.2f s (floor 30 s), %s, %.0f kB\n", int(list.size()), reportSeconds,
                written ? "written" : "NOT WRITTEN", QFileInfo(report).size() / 1e3);
    return 0;
}
