// The cross-power file of a long MT run: write, load and verify "xp.bin" of 100 frequencies x
// 5000 records (213 MB) beside a plain buffered write and read of the same bytes in the same run.
// Floors: each operation at least half the plain throughput of its direction; writing keeps no
// second copy of the records (peak resident memory within the input map + 16 MB).
#include "sites/CrossPowerFileHandler.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {
constexpr int kFrequencies = 100;
constexpr int kRecords = 5000;
// This is the byte count of the written file: the record payload of 100 × 5000 records, plus a
// 63-byte header, plus a 15-byte index entry per frequency. The plain benchmarks write and read
// exactly this many bytes, so the throughputs can be compared.
constexpr double kBytes = double(kFrequencies) * kRecords * sizeof(CrossPowerOut_t) + 63 + 15 * kFrequencies;

// Resident memory of the process and its peak since the last reset, in MB (Linux).
double statusMB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0.0;
}
void resetPeak() {
    // Writing 5 to clear_refs resets VmHWM to the current resident size, so the next VmHWM read
    // reflects one operation alone. If the file cannot be opened, nothing happens and the lifetime
    // peak is read instead.
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Result {
    double mbPerSecond = 0.0;
    double extraPeakMB = 0.0; // peak resident memory above the level before the operation
};
// measure fills this map per benchmark name, and summary reads it after all benchmarks have run.
std::map<std::string, Result> results;
// Holds the highest VmHWM seen after any operation.
double peakMB = 0.0; // highest resident memory seen at the end of an operation

const CrossPowerFileHandler::CrossPowerMap& input() {
    // The map is built once, on the first call. For frequency f the key is 0.001 × 1.1^f Hz, so f
    // = 10 gives about 0.00259 Hz. Only the diagonal of each 7 × 7 cross-power matrix is filled.
    static const CrossPowerFileHandler::CrossPowerMap map = [] {
        CrossPowerFileHandler::CrossPowerMap m;
        for (int f = 0; f < kFrequencies; ++f) {
            const double frequency = 0.001 * std::pow(1.1, f);
            auto& records = m[frequency];
            records.resize(kRecords);
            for (int r = 0; r < kRecords; ++r) {
                records[size_t(r)].frequency = frequency;
                records[size_t(r)].time = r;
                for (int i = 0; i < 7; ++i)
                    records[size_t(r)].crossPower.values[i][i] = 1.0 + r + i;
            }
        }
        return m;
    }();
    return map;
}

orvtest::TempDir& folder() {
    // One temp folder serves the whole run. The read benchmarks open the files the write
    // benchmarks left behind, so they rely on being registered after them.
    static orvtest::TempDir dir("orv-bench-xpbin");
    return dir;
}
QString xpPath() {
    return QString::fromStdString(folder().file("xp.bin"));
}
std::string plainPath() {
    return folder().file("plain.bin");
}

// For each iteration, measure takes the resident size, resets the peak and times the operation.
// extra keeps the largest peak-minus-baseline over all iterations.
template <typename F> void measure(benchmark::State& state, const char* name, F operation) {
    double seconds = 0.0;
    double extra = 0.0;
    for (auto _ : state) {
        const double before = statusMB("VmRSS:");
        resetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        if (!operation()) {
            // On failure the function returns without storing a result, so summary sees zeros for
            // that name.
            state.SkipWithError("operation failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double peak = statusMB("VmHWM:");
        extra = std::max(extra, peak - before);
        peakMB = std::max(peakMB, peak);
    }
    state.SetBytesProcessed(int64_t(kBytes) * int64_t(state.iterations()));
    // Throughput is total megabytes over summed seconds. For example, 213 MB × 3 iterations in 1.5
    // s gives 426 MB/s.
    results[name] = {kBytes / 1e6 * double(state.iterations()) / seconds, extra};
    state.counters["peak_extra_MB"] = extra;
}

void BM_PlainWrite(benchmark::State& state) {
    // Calling input() before measure keeps the construction of the map out of the timing and the
    // memory peak.
    input();
    measure(state, "plain write", [] {
        std::ofstream out(plainPath(), std::ios::binary | std::ios::trunc);
        // This zero header has the same length as the header and index of xp.bin, so the plain
        // write moves the same byte count.
        std::vector<char> header(63 + 15 * kFrequencies, 0);
        out.write(header.data(), std::streamsize(header.size()));
        for (const auto& entry : input())
            out.write(reinterpret_cast<const char*>(entry.second.data()),
                      std::streamsize(entry.second.size() * sizeof(CrossPowerOut_t)));
        out.close();
        // The stream state after close reflects any failed write or close.
        return bool(out);
    });
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_WriteFile(benchmark::State& state) {
    input();
    measure(state, "writeFile",
            [] { return CrossPowerFileHandler(xpPath()).writeFile(input(), QByteArray(16, 'h')); });
}
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PlainRead(benchmark::State& state) {
    measure(state, "plain read", [] {
        std::ifstream in(plainPath(), std::ios::binary);
        std::vector<char> bytes(static_cast<size_t>(kBytes));
        in.read(bytes.data(), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
        // If the file is shorter than kBytes, gcount falls short and the read counts as failed.
        return in.gcount() == std::streamsize(bytes.size());
    });
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadData(benchmark::State& state) {
    measure(state, "loadData", [] {
        CrossPowerFileHandler handler(xpPath());
        // The load succeeds only if loadData returns true and yields one entry per frequency.
        return handler.loadData() && handler.getCPData()->size() == size_t(kFrequencies);
    });
}
BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_VerifyFile(benchmark::State& state) {
    measure(state, "verifyFile", [] { return CrossPowerFileHandler(xpPath()).verifyFile(); });
}
BENCHMARK(BM_VerifyFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void summary() {
    const double write = results["plain write"].mbPerSecond;
    const double read = results["plain read"].mbPerSecond;
    std::printf("\nxp.bin of %d frequencies x %d records, %.0f MB\n", kFrequencies, kRecords, kBytes / 1e6);
    std::printf("%-12s %10s %14s %16s\n", "operation", "MB/s", "x plain", "peak extra MB");
    // Each operation is compared with the plain throughput of its direction: writeFile with plain
    // write, and loadData and verifyFile with plain read.
    const std::pair<const char*, double> rows[] = {{"plain write", write},
                                                   {"writeFile", write},
                                                   {"plain read", read},
                                                   {"loadData", read},
                                                   {"verifyFile", read}};
    for (const auto& [name, plain] : rows) {
        // operator[] inserts a zero Result for a name that never ran. The ratio guard then prints
        // 0.00 instead of dividing by zero.
        const Result& r = results[name];
        std::printf("%-12s %10.0f %14.2f %16.1f\n", name, r.mbPerSecond,
                    plain > 0 ? r.mbPerSecond / plain : 0.0, r.extraPeakMB);
    }
    std::printf("peak resident memory of the run: %.0f MB (input map %.0f MB)\n", peakMB,
                (kBytes - 63 - 15 * kFrequencies) / 1048576.0);
    const bool fast = results["writeFile"].mbPerSecond >= 0.5 * write &&
                      results["loadData"].mbPerSecond >= 0.5 * read &&
                      results["verifyFile"].mbPerSecond >= 0.5 * read;
    const bool lean = results["writeFile"].extraPeakMB <= 16.0;
    std::printf("floors: throughput %s, writeFile memory %s\n", fast ? "met" : "NOT MET",
                lean ? "met" : "NOT MET");
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // summary runs after Shutdown, so its table follows the library's own report.
    summary();
    return 0;
}
