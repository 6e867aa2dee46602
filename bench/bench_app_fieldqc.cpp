// The field CSAMT view on a recording of three electric channels and one magnetic channel, 54
// transmitter frequencies of 16 stacks each at 24 kHz: building the dialog (which computes every
// channel) against three bare scalar CSAMT runs on the same files. Floor: the dialog takes at most
// 1.1 times the bare runs (it adds no copies of samples). Peak resident memory is printed.
#include "fieldqc/DialogFieldCSAMT.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "support/SyntheticKinds.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include "vtlib/results/VuzuriZuduvProc.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <memory>

namespace {
constexpr int kFrequencies = 54;
constexpr int kStacks = 16;
constexpr unsigned kSamples = 2400; // 0.1 s at 24 kHz: whole cycles of every 10-Hz multiple
constexpr float kRate = 24000.0f;

struct Field {
    orvtest::TempDir dir{"bench_fieldqc"};
    orvtest::SyntheticRecording rec{dir.path()};
    RecordingModel model;
    RecordingProxyModel proxy;
    std::vector<std::string> files;

    Field() {
        rec.writeRaw = false;
        rec.writeDecimated = false;
        orvtest::makeCsamt(rec);
        const char* tags[] = {"E1", "E2", "E3", "H1"};
        for (int c = 0; c < 4; ++c) {
            auto& ch = rec.addChannel(c, tags[c]);
            ch.chansExtra["lp"] = 10000; // a filter the receiver calibration knows
            if (c == 3)
                ch.sensorType = 1;
            uint32_t t = rec.start;
            for (int k = 0; k < kFrequencies; ++k) {
                const double f = 10.0 * (k + 1);
                const double a = c < 3 ? 1e-3 * (c + 1) : 1e-2;
                for (const auto& s : orvtest::makeStacks(kStacks, kSamples, kRate, float(f), t, 1,
                                                         [=](double x) { return a * std::sin(2 * M_PI * f * x + c); }))
                    ch.stacks.push_back(s);
                t += kStacks;
            }
        }
        rec.durationSeconds = kFrequencies * kStacks;
        const QString folder = QString::fromStdString(rec.write());
        for (const auto& ch : rec.channels)
            files.push_back(rec.stackedFilePath(ch));
        model.insertRecs({RecordingLoader::populateRecItem(folder)});
        proxy.setSourceModel(&model);
    }
};

Field& field() {
    static Field f;
    return f;
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ThreeBareRuns(benchmark::State& state) {
    Field& f = field();
    size_t estimates = 0;
    for (auto _ : state) {
        for (int e = 0; e < 3; ++e) {
            VuzuriZuduvProc proc({f.files[size_t(e)]}, {false}, f.files[3], false, {CalibrationLUT()}, {100.0},
                                 CalibrationLUT(), {});
            proc.processFiles();
            estimates += proc.getProcessingResultsByFreq().size();
        }
    }
    benchmark::DoNotOptimize(estimates);
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_ThreeBareRuns)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FieldCsamtDialog(benchmark::State& state) {
    Field& f = field();
    const QPersistentModelIndex recording(f.proxy.index(0, 0));
    int graphs = 0;
    for (auto _ : state) {
        DialogFieldCSAMT dialog(&f.proxy, recording);
        graphs = dialog.results().size();
    }
    if (graphs != 3)
        state.SkipWithError("expected three graphs");
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_FieldCsamtDialog)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
