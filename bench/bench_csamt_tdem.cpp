// Controlled-source throughput: the TDEM processor on 1000 stacks at 24 kHz, the scalar
// CSAMT processor and the field CSV export on 2000 stacks over 5 transmitter frequencies.
// Reports stacks per second and the process's peak resident memory.

#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/results/CSFieldExporter.h"
#include "vtlib/results/TDEMProcessor.h"
#include "vtlib/results/VuzuriZuduvProc.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kTdemStacks = 1000;
constexpr float kTdemRate = 24000, kTdemFrequency = 25;
// At 24000 Hz and 25 Hz, 24000 / 25 = 960 samples.
constexpr unsigned kTdemLength = 960; // one period

constexpr unsigned kCsamtStacks = 2000;
constexpr float kCsamtRate = 24000;
constexpr unsigned kCsamtLength = 3000; // 0.125 s
// The 2000 CSAMT stacks are split evenly, 400 per frequency.
const float kCsamtFrequencies[] = {8, 32, 128, 512, 2048};

// Peak resident set since the last resetPeak() (VmHWM), MiB; the process's lifetime peak
// when the kernel does not allow the reset.
double statusMiB(const char* key) {
    // kb starts at -1, so a missing field returns a negative value. peakResidentMiB uses that to
    // fall back to getrusage.
    double kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0 && std::sscanf(line + n, " %lf", &kb) == 1)
                break;
        std::fclose(f);
    }
    return kb / 1024.0;
}

// When VmHWM is unreadable, ru_maxrss (kB on Linux) is used. That is the lifetime peak, not the
// peak since the reset.
double peakResidentMiB() {
    const double hwm = statusMiB("VmHWM:");
    if (hwm >= 0)
        return hwm;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Holds the resident size at the last resetPeak, the base for growth_MiB.
double g_startMiB = 0;

void resetPeak() {
    // malloc_trim returns freed heap to the system first. The baseline and the new peak then start
    // from memory actually in use rather than from an earlier benchmark's leftovers.
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    g_startMiB = statusMiB("VmRSS:");
}

// Holds both synthetic recordings in one temp folder. Only the stacked files are written, because
// raw and decimated output are switched off.
struct Data {
    orvtest::TempDir tmp{"bench_cs"};
    orvtest::SyntheticRecording tdem{tmp.subdir("tdem")};
    orvtest::SyntheticRecording csamt{tmp.subdir("csamt")};
    std::string tdemFile, eFile, hFile;

    Data() {
        for (auto* r : {&tdem, &csamt}) {
            r->writeRaw = false;
            r->writeDecimated = false;
        }
        auto& t = tdem.addChannel(0, "H1");
        const double f = kTdemFrequency;
        // Each half period is 1 / (2 × 25) = 20 ms. The signal is zero for the first 0.125 / 25 =
        // 5 ms of each half, then decays as 1e-3 × (t + 1e-4)^-1.5. At s = 6 ms, t = 1 ms gives
        // about 27.4. The second half has the opposite sign.
        t.stacks = orvtest::makeStacks(
            kTdemStacks, kTdemLength, kTdemRate, kTdemFrequency, 1600000000, 1, [f](double s) {
                const double half = 0.5 / f;
                const double since = std::fmod(s, half) - 0.125 / f;
                const double v = since <= 0 ? 0.0 : 1e-3 * std::pow(since + 1e-4, -1.5);
                return s < half ? v : -v;
            });
        tdem.write();
        tdemFile = tdem.stackedFilePath(t);

        auto& e = csamt.addChannel(0, "E1");
        auto& h = csamt.addChannel(2, "H1");
        const unsigned perFrequency = kCsamtStacks / 5;
        uint32_t time = 1600000000;
        for (float fx : kCsamtFrequencies) {
            // At each frequency, H is a sine of amplitude 1e-3 and E a sine of amplitude 2e-3
            // leading it by 0.7 rad.
            auto hs = orvtest::makeStacks(perFrequency, kCsamtLength, kCsamtRate, fx, time, 1,
                                          [fx](double s) { return 1e-3 * std::sin(2 * M_PI * fx * s); });
            auto es =
                orvtest::makeStacks(perFrequency, kCsamtLength, kCsamtRate, fx, time, 1,
                                    [fx](double s) { return 2e-3 * std::sin(2 * M_PI * fx * s + 0.7); });
            h.stacks.insert(h.stacks.end(), hs.begin(), hs.end());
            e.stacks.insert(e.stacks.end(), es.begin(), es.end());
            // Each frequency block starts perFrequency (400) later than the one before it.
            time += perFrequency;
        }
        csamt.write();
        eFile = csamt.stackedFilePath(e);
        hFile = csamt.stackedFilePath(h);
        // the samples live in the files now
        for (auto* ch : {&t, &e, &h})
            std::vector<orvtest::StackRecord>().swap(ch->stacks);
    }
};

// Data is built once, on the first call. main calls it before any benchmark, so writing the files
// stays out of every timing.
Data& data() {
    static Data d;
    return d;
}

// The peak counts from the start of each benchmark; the files are written beforehand.
void report(benchmark::State& state, unsigned stacksPerRun) {
    // kIsRate divides the total stacks by the elapsed time, giving stacks per second.
    state.counters["stacks_per_s"] = benchmark::Counter(
        static_cast<double>(stacksPerRun) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    // Growth is measured relative to the resident size recorded at this benchmark's resetPeak.
    state.counters["growth_MiB"] = peakResidentMiB() - g_startMiB;
}

void BM_TdemProcessor(benchmark::State& state) {
    Data& d = data();
    resetPeak();
    TDEMProcessor::TdemProcessingMeta meta;
    meta.loopLength = meta.loopWidth = 100;
    meta.txCurrent = 10;
    meta.rxArea = 1;
    // Arg 0 and Arg 1 run the processor without and with resistivity computation.
    meta.computeResistivity = state.range(0) != 0;
    meta.timeRef = FromRampEnd;
    for (auto _ : state) {
        TDEMProcessor p;
        p.processData(d.tdemFile, meta, false);
        benchmark::DoNotOptimize(p.getData(TDEMProcessor::Decay, 0));
    }
    report(state, kTdemStacks);
}
BENCHMARK(BM_TdemProcessor)->Arg(0)->Arg(1)->ArgName("resistivity")->Unit(benchmark::kMillisecond);

void BM_ScalarCsamt(benchmark::State& state) {
    Data& d = data();
    resetPeak();
    // This two-entry table spans 1e-6 to 1e6 with the same values at both ends.
    const CalEntry_S flat[] = {{1e-6, 1, 0}, {1e6, 1, 0}};
    for (auto _ : state) {
        // The processor is constructed inside the loop, so each iteration includes its setup as
        // well as processFiles.
        VuzuriZuduvProc p({d.eFile}, {false}, d.hFile, false, {}, {100.0}, CalibrationLUT(flat, 2), {});
        p.processFiles();
        benchmark::DoNotOptimize(p.getVuzuriZuduvResults(ErrBarStdDev));
    }
    report(state, kCsamtStacks);
}
BENCHMARK(BM_ScalarCsamt)->Unit(benchmark::kMillisecond);

void BM_FieldCsvExport(benchmark::State& state) {
    Data& d = data();
    resetPeak();
    const std::string out = d.tmp.file("fields.csv");
    for (auto _ : state) {
        // The exporter reads the whole CSAMT recording folder and rewrites fields.csv on every
        // iteration.
        CSFieldExporter x(d.csamt.folderPath(), out);
        x.processFiles();
    }
    report(state, kCsamtStacks);
}
BENCHMARK(BM_FieldCsvExport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    data(); // the synthetic files, before any timing
    // This peak covers writing the synthetic files, before any reset.
    std::printf("peak resident memory while writing the files: %.1f MiB\n", peakResidentMiB());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
