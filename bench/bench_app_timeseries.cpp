// Time-series plot area: 1 000 000 samples in each of 4 panels, loaded and replotted offscreen,
// and the amplitude spectrum of 2^20 samples.
#include "plots/RealFft.h"
#include "plots/VtMultiPlotWidget.h"
#include "plots/VtTimeSeriesPlot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {
// 1 000 000 samples at 24 kHz span about 41.7 s per channel.
constexpr int kSamples = 1000000;
constexpr int kSampleRate = 24000;
// One panel for each name.
const QStringList kChannels = {"Ex", "Ey", "Hx", "Hy"};

// Each channel's samples by name, with one time axis shared by all of them.
struct Chunk {
    QMap<QString, std::vector<double>> samples;
    QVector<double> time;
};

// Built once, on the first call, as a function-local static; main calls it before any timing, so
// generation is never measured. The fixed seed 7 gives the same noise every run. Channel c is a
// sine at 50 + 10c Hz (50, 60, 70, 80) plus Gaussian noise of deviation 0.3, and time i is the
// start plus i / 24000 s.
const Chunk& chunk() {
    static const Chunk c = [] {
        Chunk out;
        std::mt19937 rng(7);
        std::normal_distribution<double> noise(0.0, 0.3);
        out.time.resize(kSamples);
        const double start = 1614834367.0;
        for (int i = 0; i < kSamples; ++i)
            out.time[i] = start + static_cast<double>(i) / kSampleRate;
        for (int c = 0; c < kChannels.size(); ++c) {
            std::vector<double> x(kSamples);
            for (int i = 0; i < kSamples; ++i)
                x[i] = std::sin(2.0 * M_PI * (50.0 + 10 * c) * i / kSampleRate) + noise(rng);
            out.samples.insert(kChannels[c], std::move(x));
        }
        return out;
    }();
    return c;
}

// The area is shown and its events processed before updateViewingMetadata gets the rate and the
// chunk length, 1e6 / 24000 ≈ 41.7 s.
std::unique_ptr<VtTimeSeriesPlot> makeArea(ChannelDataViewMode mode) {
    auto area = std::make_unique<VtTimeSeriesPlot>(FreqRangeStruct{10000.0, 0.01}, mode);
    QMap<QString, QString> tags;
    for (const QString& c : kChannels)
        tags.insert(c, c + " 10123");
    area->addMultiPlot("Channels", tags, 1, "mV");
    area->resize(1600, 1000);
    area->show();
    QApplication::processEvents();
    area->updateViewingMetadata(kSampleRate, static_cast<double>(kSamples) / kSampleRate);
    return area;
}

// rpImmediateRefresh makes each panel repaint during the call instead of queuing an update, so the
// timing covers the drawing.
void replotAll(VtTimeSeriesPlot& area) {
    for (VtMultiPlotWidget* w : area.widgets)
        for (QCustomPlot* panel : w->panels)
            panel->replot(QCustomPlot::rpImmediateRefresh);
}

void BM_LoadTimeSeries(benchmark::State& state) {
    auto area = makeArea(ViewTimeSeries);
    for (auto _ : state)
        area->populateData(chunk().samples, chunk().time);
    // 4 channels x 1e6 = 4e6 samples per load.
    state.counters["samples"] = kSamples * kChannels.size();
}
BENCHMARK(BM_LoadTimeSeries)->Unit(benchmark::kMillisecond)->Iterations(5);

// One replot before the loop keeps the first draw after loading out of the measured replots.
void BM_ReplotTimeSeries(benchmark::State& state) {
    auto area = makeArea(ViewTimeSeries);
    area->populateData(chunk().samples, chunk().time);
    replotAll(*area);
    for (auto _ : state)
        replotAll(*area);
}
BENCHMARK(BM_ReplotTimeSeries)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadSpectra(benchmark::State& state) {
    auto area = makeArea(ViewSpectra);
    for (auto _ : state)
        area->populateData(chunk().samples, chunk().time);
}
BENCHMARK(BM_LoadSpectra)->Unit(benchmark::kMillisecond)->Iterations(5);

// 2^20 = 1 048 576 samples of a 1 kHz tone.
std::vector<double> toneOf2e20Samples() {
    std::vector<double> x(1u << 20);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2.0 * M_PI * 1000.0 * i / kSampleRate);
    return x;
}

// The cache outlives the loop, so only the first iteration starts with it empty.
void BM_Spectrum2e20(benchmark::State& state) {
    const std::vector<double> x = toneOf2e20Samples();
    std::unique_ptr<RealFft> cache;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VtTimeSeriesPlot::amplitudeSpectrum(x, kSampleRate, QCPRange(0.01, 12000), &cache)
                .amplitudes.data());
}
BENCHMARK(BM_Spectrum2e20)->Unit(benchmark::kMillisecond)->Iterations(10);

// Keeps the fastest of the runs. Starting at 1e300 lets the first run always replace it, and with
// zero runs 1e300 is returned.
template <typename F> double bestMs(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// The figures the floors are stated in, best of a few runs.
void printSummary() {
    // Each figure is the best of its runs, so one slow run does not move it.
    auto area = makeArea(ViewTimeSeries);
    const double load = bestMs(3, [&] { area->populateData(chunk().samples, chunk().time); });
    replotAll(*area);
    const double replot = bestMs(10, [&] { replotAll(*area); });
    auto spectra = makeArea(ViewSpectra);
    const double spectraLoad = bestMs(3, [&] { spectra->populateData(chunk().samples, chunk().time); });
    const std::vector<double> x = toneOf2e20Samples();
    std::unique_ptr<RealFft> cache;
    const double spectrum = bestMs(5, [&] {
        benchmark::DoNotOptimize(
            VtTimeSeriesPlot::amplitudeSpectrum(x, kSampleRate, QCPRange(0.01, 12000), &cache));
    });
    std::printf("time series, 4 panels x %d samples: load %.1f ms, replot %.1f ms (floor 100 ms: %s)\n",
                kSamples, load, replot, replot < 100.0 ? "met" : "MISSED");
    std::printf("spectra view of the same chunk: load %.1f ms\n", spectraLoad);
    std::printf("amplitude spectrum of 2^20 samples: %.1f ms (floor 100 ms: %s)\n", spectrum,
                spectrum < 100.0 ? "met" : "MISSED");
}
} // namespace

int main(int argc, char** argv) {
    // Test mode keeps standard paths away from the user's own. The platform defaults to offscreen
    // only when none is set.
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Arguments still unrecognized after the library has taken its flags stop the run with status
    // 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    chunk();
    printSummary();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
