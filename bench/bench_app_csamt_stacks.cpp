// What the stack editor does after every toggle, on a long CSAMT recording: average the accepted
// stacks of one frequency (500 stacks of 24 000 samples) and draw them, and the model's mask
// look-up and save with 50 workbenches of 5000 stacks. Floors: averaging at least 5e7 samples/s
// on one core, getMask under 1 ms, save under 100 ms.
#include "csamt/StackRejectionModel.h"
#include "csamt/VtStackedAvgPlot.h"
#include "support/TempDir.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {
constexpr int kStacks = 500;
constexpr int kSamples = 24000;
constexpr int kWorkbenches = 50;
constexpr int kMaskStacks = 5000;

void BM_AvgAndPopulate500x24000(benchmark::State& state) {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.1);
    QList<std::vector<double>> stacks;
    QList<unsigned int> times;
    for (int s = 0; s < kStacks; ++s) {
        std::vector<double> stack(kSamples);
        for (int j = 0; j < kSamples; ++j)
            stack[size_t(j)] = std::sin(j * 0.01) + noise(rng);
        stacks.append(std::move(stack));
        times.append(1600000000u + unsigned(s));
    }
    VtStackedAvgPlot plot("Averaged Time Series", "0Hz");
    for (auto _ : state)
        plot.avgAndPopulate(24000.0f, 4.0f, times, stacks);
    const double samples = double(kStacks) * kSamples;
    state.counters["samples_per_s"] =
        benchmark::Counter(samples * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AvgAndPopulate500x24000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A model of 50 workbenches, every tenth stack rejected in each.
std::unique_ptr<StackRejectionModel> bigModel(const QString& maskPath) {
    QVector<float> freqs(kMaskStacks), rates(kMaskStacks, 24000.0f);
    QVector<unsigned int> times(kMaskStacks);
    for (int i = 0; i < kMaskStacks; ++i) {
        freqs[i] = float(1 << (i % 8));
        times[i] = 1600000000u + unsigned(i);
    }
    auto model = std::make_unique<StackRejectionModel>(maskPath, freqs, rates, times, "00123_2023-05-01-120000E1");
    for (int w = 1; w < kWorkbenches; ++w) {
        const int id = model->createWorkbench(QString("Workbench %1").arg(w), model->key());
        model->setCurrentWBIndex(model->indexByID(unsigned(id), StackRejectionModel::WbName));
        const QModelIndex wb = model->indexByID(unsigned(id), StackRejectionModel::WbName);
        for (int s = w % 10; s < kMaskStacks; s += 10)
            model->setData(model->index(s, StackRejectionModel::StackAccepted, wb), false);
    }
    return model;
}

void BM_GetMask50x5000(benchmark::State& state) {
    orvtest::TempDir dir("orv-bench-mask");
    auto model = bigModel(QString::fromStdString(dir.file("mask.bin")));
    for (auto _ : state)
        benchmark::DoNotOptimize(model->getMask(kWorkbenches - 1));
}
BENCHMARK(BM_GetMask50x5000)->Unit(benchmark::kMillisecond);

void BM_Save50x5000(benchmark::State& state) {
    orvtest::TempDir dir("orv-bench-mask");
    auto model = bigModel(QString::fromStdString(dir.file("mask.bin")));
    model->save(); // later saves read the file back first, as they do in use
    for (auto _ : state)
        if (!model->save())
            state.SkipWithError("save failed");
}
BENCHMARK(BM_Save50x5000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
