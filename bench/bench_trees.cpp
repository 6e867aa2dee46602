// Throughput of the decimation trees with all their estimators: one channel of synthetic
// samples pushed through a tree block by block, as the MT drivers do. Reports input
// samples per second and how many times faster than real time that is.
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/engine/DecimationTree_K712_Raw.h"
#include "vtlib/engine/DecimationTree_K712_TD150.h"
#include "vtlib/engine/DecimationTree_K712_TD24k.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// Coloured noise with a few lines, so every stage and estimator has work of the usual kind.
std::vector<double> synthetic(size_t n, double rate) {
    std::mt19937 rng(7);
    std::normal_distribution<double> white(0.0, 1e-3);
    std::vector<double> x(n);
    double red = 0;
    for (size_t i = 0; i < n; ++i) {
        red = 0.999 * red + white(rng);
        const double t = i / rate;
        x[i] = red + 0.01 * std::sin(2 * M_PI * 50 * t) + 0.002 * std::sin(2 * M_PI * 0.37 * t);
    }
    return x;
}

// freshMap: a new estimate map per block, as a driver that clears its map does; otherwise
// the lists are emptied and keep their capacity, which isolates the tree's own cost.
void runTree(benchmark::State& state, double rate, double seconds, double blockSeconds, bool resetPerBlock,
             bool freshMap, const std::function<std::unique_ptr<DecimationTree_Base>(unsigned)>& make) {
    const unsigned block = static_cast<unsigned>(rate * blockSeconds);
    const std::vector<double> data = synthetic(block * 4, rate); // cycled
    const size_t blocks = static_cast<size_t>(seconds / blockSeconds);
    size_t estimates = 0;
    for (auto _ : state) {
        auto tree = make(block);
        DecimationTreeNode::EstimateMap map;
        std::vector<double> x(block);
        for (size_t b = 0; b < blocks; ++b) {
            const double* src = data.data() + (b % 4) * block;
            x.assign(src, src + block);
            if (freshMap)
                map.clear();
            else
                for (auto& entry : map)
                    entry.second.clear();
            if (resetPerBlock)
                tree->reset();
            tree->process_buffer(x, map);
            for (const auto& entry : map)
                estimates += entry.second.size();
        }
        state.counters["estimators"] = static_cast<double>(tree->getEstimators().size());
    }
    benchmark::DoNotOptimize(estimates);
    const double samples = static_cast<double>(blocks) * block * state.iterations();
    state.counters["in_samples_per_s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
    state.counters["estimates"] = static_cast<double>(estimates);
}

const CalibrationLUT kNoCal;

std::unique_ptr<DecimationTree_Base> rawTree(unsigned block) {
    return std::make_unique<DecimationTree_K712_Raw>(24000, 0, 'H', 0.f, kNoCal, block, true, 50.f);
}

void BM_RawTree_24k_1h(benchmark::State& state) {
    runTree(state, 24000, 3600, 10, false, false, rawTree);
}

void BM_RawTree_24k_1h_FreshMapPerBlock(benchmark::State& state) {
    runTree(state, 24000, 3600, 10, false, true, rawTree);
}

void BM_TD24kTree_1h(benchmark::State& state) {
    runTree(state, 24000, 3600, 10, true, false, [](unsigned block) {
        return std::make_unique<DecimationTree_K712_TD24k>(24000, 0, 'H', 0.f, kNoCal, block, true, 50.f,
                                                           TREE_DEPTH_0);
    });
}

void BM_TD150Tree_24h(benchmark::State& state) {
    runTree(state, 150, 24 * 3600, 60, false, false, [](unsigned block) {
        return std::make_unique<DecimationTree_K712_TD150>(150, 0, 'H', 0.f, kNoCal, block, true);
    });
}

} // namespace

BENCHMARK(BM_RawTree_24k_1h)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawTree_24k_1h_FreshMapPerBlock)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TD24kTree_1h)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TD150Tree_24h)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
