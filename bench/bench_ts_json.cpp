// Time-series JSON export throughput: the MT exporter on one channel-day of a 150 Hz
// continuous level (12.96 million samples) in hour-long segments. Reports the megabytes of
// JSON written per second; the floor for this export is 50 MB/s.

#include "vtlib/results/MTTSJsonExporter.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

namespace {

constexpr unsigned kSeconds = 86400;
constexpr unsigned kSegment = 3600;

struct Data {
    orvtest::TempDir tmp{"bench_tsjson"};
    orvtest::SyntheticRecording rec{tmp.subdir("rec")};
    TSExporterData request;

    Data() {
        // The continuous 150 Hz level holds seconds 1 .. duration - 1.
        rec.durationSeconds = kSeconds + 1;
        rec.decimationScheme = orvtest::makeScheme(1, 0, 0, 0, true, false);
        rec.decimatedSecondsPerFile = 3600;
        auto& h = rec.addChannel(2, "H1");
        // Full-precision values of mixed magnitude, as field data gives them.
        h.signal = [](double t) {
            return 0.2 * std::sin(2 * M_PI * 0.013 * t) + 3e-4 * std::sin(2 * M_PI * 7.3 * t) +
                   1e-6 * std::cos(2 * M_PI * 61.0 * t);
        };
        rec.write();
        request.outputFolder = tmp.subdir("out");
        request.recordingId = "10128_2020-09-13-122640";
        request.programVersion = "bench";
        request.instrumentType = "KVR-4M";
        request.startTime = rec.start + 1;
        request.stopTime = rec.start + 1 + kSeconds;
        request.startOffset = 1;
        request.stopOffset = 1 + kSeconds;
        request.channelPaths = {{"H1", rec.filePrefix(h)}};
        request.levelExtensions = {".td_150"};
        request.segmentLength = kSegment;
    }
};

Data& data() {
    static Data d;
    return d;
}

void BM_MTTimeSeriesJson150HzDay(benchmark::State& state) {
    Data& d = data();
    uint64_t bytes = 0;
    for (auto _ : state) {
        MTTSJsonExporter exporter(d.request);
        exporter.startExporting();
        if (exporter.progress() != int32_t(kSeconds / kSegment) + 1)
            state.SkipWithError("export incomplete");
        bytes += std::filesystem::file_size(exporter.exportedFiles().at(0));
    }
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["MB_per_s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["file_MB"] = double(bytes) / 1e6 / double(state.iterations());
    state.counters["samples"] = double(kSeconds) * 150;
}
BENCHMARK(BM_MTTimeSeriesJson150HzDay)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
