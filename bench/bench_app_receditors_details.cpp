// The recording details page of a 30-day recording with eight channels: 43 200 stats records
// (about 7 MB). Prints the construction time (file read, metadata, channel table, indicators;
// floor 1 s) and the time of one plot request and one statistic of each kind (floor 50 ms).
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "receditors/RecordingDetailsInfosMT.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An optional first argument sets the length in days, with one stats record per minute, so 30
    // days give 30 x 24 x 60 = 43 200 records; a non-number gives 0 days.
    const int days = argc > 1 ? std::atoi(argv[1]) : 30;
    const int steps = days * 24 * 60;

    orvtest::TempDir dir("orv_bench_details");
    orvtest::SyntheticRecording rec(dir.path());
    // The duration is the step count times 60 s, which matches the one-record-per-minute stats.
    rec.durationSeconds = static_cast<uint32_t>(steps) * 60u;
    // No raw or decimated files are written, so the page is built from the metadata and stats file
    // alone.
    rec.writeRaw = false;
    rec.writeDecimated = false;
    // Four electric channels E1 to E4 use indices 0 to 3, and four magnetic channels H1 to H4 of
    // sensor type 1 use indices 4 to 7, matching the eight records in each interval.
    for (int i = 0; i < 4; ++i)
        rec.addChannel(i, "E" + std::to_string(i + 1));
    for (int i = 0; i < 4; ++i)
        rec.addChannel(4 + i, "H" + std::to_string(i + 1)).sensorType = 1;
    orvtest::SyntheticStats stats;
    stats.intervals.resize(static_cast<std::size_t>(steps));
    for (int s = 0; s < steps; ++s) {
        orvtest::StatsInterval& iv = stats.intervals[static_cast<std::size_t>(s)];
        // Each value cycles with its own period: temperature runs 20 to 44, CPU temperature 40 to
        // 69, the battery from 12500 down to 11601 mV, and satellites from 4 to 12.
        iv.status.temperature = static_cast<int8_t>(20 + s % 25);
        iv.status.cpuTemperature = static_cast<int8_t>(40 + s % 30);
        iv.status.batteryMv = static_cast<uint16_t>(12500 - s % 900);
        iv.status.satellites = static_cast<uint8_t>(4 + s % 9);
        iv.status.latitude = 49.f + 1e-6f * (s % 100);
        iv.status.longitude = -123.f;
        iv.status.altitude = 80.f;
        for (int c = 0; c < 8; ++c) {
            orvtest::StatsChannelRecord ch;
            ch.index = static_cast<uint8_t>(c);
            ch.min = -0.5f - 1e-4f * (s % 77);
            ch.max = 0.5f + 1e-4f * (s % 91);
            ch.level3 = 0.01f;
            // Every 1000th interval reports a saturation of 5 and every 5000th one missing frame.
            // Over 43 200 intervals that gives 44 saturated and 9 missing-frame intervals per
            // channel.
            ch.saturation = static_cast<uint16_t>(s % 1000 == 0 ? 5 : 0);
            ch.missingFrames = static_cast<uint16_t>(s % 5000 == 0 ? 1 : 0);
            iv.channels.push_back(ch);
        }
    }
    rec.stats = stats;
    rec.write();

    RecordingModel model;
    RecordingProxyModel proxy;
    proxy.setSourceModel(&model);
    // The row comes from the loader reading the written folder, and the page reaches it through
    // the proxy by a persistent index of proxy row 0.
    model.insertRecs({RecordingLoader::populateRecItem(QString::fromStdString(rec.folderPath()))});
    const QPersistentModelIndex row(proxy.index(0, 0));

    QElapsedTimer timer;
    timer.start();
    RecordingDetailsInfosMT page(&proxy, row);
    std::printf("details page, %d records x 8 channels: construction %.1f ms (floor 1000 ms)\n", steps,
                timer.nsecsElapsed() / 1e6);

    // The E2 tag is clicked first, so every request below runs after that selection.
    page.tagButtonClicked(QStringLiteral("E2"));
    const struct {
        RecordingDetailsDataTypes type;
        bool perChannel;
        const char* name;
    } kinds[] = {{BatteryVoltage, false, "battery"},        {InternalTemperature, false, "temperature"},
                 {CpuTemperature, false, "cpu temperature"}, {MissingFrames, true, "missing frames"},
                 {SaturatedFrames, true, "saturated frames"}, {Satellites, false, "satellites"},
                 {TimeSeriesLevel, true, "time-series level"}};
    // The volatile sink gathers each result's size and sum, so the calls cannot be dropped as
    // unused.
    volatile double sink = 0;
    for (const auto& k : kinds) {
        timer.restart();
        // For each kind, the plot request and the statistic are timed separately; perChannel is
        // set only for missing frames, saturated frames and time-series level.
        const RecordingDetailsPlotData data = page.getVariableForPlotting(k.type, k.perChannel);
        const double plotMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        const VariableStats s = page.getStatsForVariable(k.type, k.perChannel);
        const double statMs = timer.nsecsElapsed() / 1e6;
        sink = sink + data.times.size() + s.sum;
        std::printf("  %-18s plot %6.2f ms (%d points, floor 50 ms), statistic %6.2f ms\n", k.name, plotMs,
                    static_cast<int>(data.times.size()), statMs);
    }
    return 0;
}
