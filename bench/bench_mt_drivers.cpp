// Speed and memory of whole MT runs through both drivers, with a unity system response:
//   decimated: 24 hours of 5 channels, 24 kHz segments of 2 s every 10 min, 150 Hz and 30 Hz
//              continuous;
//   raw:       one hour of 5 channels of 24 kHz full-rate files.
// Each recording is written by a child process, so the peak resident memory printed is that
// of the run alone (set-up, trees, readers, pools and the stored cross-power records).
// Prints wall time, the factor over real time (by wall and by the process's own CPU time, the
// figure that counts on a shared machine) and peak resident memory. The raw run also times
// the raw tree alone on channel 0's samples, so the driver's own cost shows as a ratio, and
// each run checks its floor; a missed floor makes the exit status 1.
#include "support/SyntheticRecording.h"

#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/engine/DecimationTree_K712_Raw.h"
#include "vtlib/engine/KVRZNL6Processing.h"
#include "vtlib/engine/MTK712DecimatedProcessing.h"
#include "vtlib/recording/RDK712RawTSSteamer.h"

#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Floors, as factors over real time on one core.
constexpr double kRawRunFloor = 200.0;
constexpr double kRawTreeFloor = 1500.0; // per channel
constexpr double kDecimatedFloor = 13000.0;

// Wall and CPU seconds of a stretch of work.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Stopwatch {
    Clock::time_point wall0 = Clock::now();
    double cpu0 = cpuSeconds();
    Timing elapsed() const {
        return {std::chrono::duration<double>(Clock::now() - wall0).count(), cpuSeconds() - cpu0};
    }
};

// Prints whether a factor (by CPU time) meets its floor; false when it does not.
bool checkFloor(const char* what, double factor, double floor) {
    const bool ok = factor >= floor;
    std::printf("  floor %-28s %8.0fx by CPU time, floor %6.0fx: %s\n", what, factor, floor,
                ok ? "met" : "MISSED");
    return ok;
}
constexpr double kTwoPi = 6.283185307179586;
const char* const kTags[5] = {"E1", "E2", "H1", "H2", "H3"};

// Lines and a hashed broadband part per channel: cheap to evaluate, never singular.
orvtest::Signal channelSignal(int c) {
    return [c](double t) {
        uint64_t h =
            static_cast<uint64_t>(std::llround(t * 96000.0)) * 0x9E3779B97F4A7C15ull + uint64_t(c) * 7919;
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        const double noise = (static_cast<double>(h >> 11) / 9007199254740992.0 - 0.5) * 2e-4;
        return 1e-3 * std::sin(kTwoPi * (0.013 + 0.001 * c) * t) + 3e-4 * std::sin(kTwoPi * (7.3 + c) * t) +
               1e-4 * std::sin(kTwoPi * (310.0 + 11 * c) * t) + noise;
    };
}

// Writes the recording in a child process and waits for it.
void writeInChild(const orvtest::SyntheticRecording& rec) {
    const pid_t pid = fork();
    if (pid == 0) {
        rec.write();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "writing the recording failed\n");
        std::exit(1);
    }
}

std::map<ProcessingComponents, ChanParams> channelsOf(const orvtest::SyntheticRecording& rec) {
    std::map<ProcessingComponents, ChanParams> out;
    for (int c = 0; c < 5; ++c) {
        ChanParams p;
        p.empty = false;
        p.tag = kTags[c];
        p.tsPath = rec.filePrefix(rec.channels[c]);
        p.recStartTime = rec.start;
        p.channelType = c < 2 ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC;
        p.dipoleLength = c < 2 ? 100.0 : 1.0;
        out[static_cast<ProcessingComponents>(c)] = p;
    }
    return out;
}

double peakResidentMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0; // kilobytes on Linux
}

void report(const char* what, const MTProcessing& run, double dataSeconds, const Timing& t) {
    size_t records = 0;
    for (const auto& f : run.crossPowerSegments)
        records += f.second.size();
    std::printf("%-10s %8.0f s of data in %7.2f s wall (%7.2f s CPU): %7.0fx real time by wall, %7.0fx by CPU, "
                "peak resident %7.1f MB, %zu frequencies, %zu segment records (%.1f MB with their matrices)\n",
                what, dataSeconds, t.wall, t.cpu, dataSeconds / t.wall, dataSeconds / t.cpu, peakResidentMB(),
                run.crossPowerSegments.size(), records, records * (426.0 + sizeof(MatrixMT)) / 1048576.0);
}

template <typename Driver> Timing runToEnd(Driver& d, std::map<ProcessingComponents, ChanParams> channels) {
    const Stopwatch watch;
    for (auto& c : channels)
        d.setupChannel(c.first, c.second);
    d.process();
    d.getProcOutput();
    return watch.elapsed();
}

bool decimatedRun() {
    orvtest::TempDir tmp("orv-bench-dec");
    orvtest::SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 86400 + 1;
    rec.decimationScheme = orvtest::makeScheme(13, 0, 2, 0, true, true); // 600-s period
    for (int c = 0; c < 5; ++c)
        rec.addChannel(c, kTags[c]).signal = channelSignal(c);
    std::printf("writing 24 h of 5 decimated channels...\n");
    std::fflush(stdout);
    writeInChild(rec);
    const auto channels = channelsOf(rec);
    // Continuous levels are read from second 1 on.
    MTK712DecimatedProcessing d(rec.start + 1, rec.start + 86401, MTProcessingParams(),
                                new SystemResponse(channels, PROCESS_WHITE_NOISE, true),
                                rec.decimationScheme);
    const Timing t = runToEnd(d, channels);
    report("decimated", d, 86400, t);
    return checkFloor("decimated 24 h run", 86400 / t.cpu, kDecimatedFloor);
}

bool rawRun() {
    orvtest::TempDir tmp("orv-bench-raw");
    orvtest::SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 3600;
    for (int c = 0; c < 5; ++c) {
        orvtest::SyntheticChannel& ch = rec.addChannel(c, kTags[c]);
        ch.sampleRate = 24000;
        ch.signal = channelSignal(c);
    }
    std::printf("writing 1 h of 5 raw 24 kHz channels...\n");
    std::fflush(stdout);
    writeInChild(rec);
    const auto channels = channelsOf(rec);
    KVRZNL6Processing d(rec.start, rec.start + 3600, MTProcessingParams(),
                        new SystemResponse(channels, PROCESS_WHITE_NOISE, true));
    const Timing t = runToEnd(d, channels);
    report("raw", d, 3600, t);

    // The raw tree alone, on channel 0's hour in the driver's 10-s blocks: four blocks are read
    // once and cycled, so the time is the tree's own.
    RDK712RawTSSteamer streamer(channels.begin()->second.tsPath, 0, 10, false, INPUT_VOLTS);
    std::vector<std::vector<double>> blocks(4);
    for (auto& b : blocks)
        b = streamer.readTSSamples();
    const CalibrationLUT none;
    DecimationTree_K712_Raw tree(24000, 0.0, 'E', 100.0f, none, 240000, true, MTProcessingParams().combFilter);
    DecimationTreeNode::EstimateMap estimates;
    const Stopwatch watch;
    for (int b = 0; b < 360; ++b) {
        for (auto& e : estimates)
            e.second.clear();
        tree.process_buffer(blocks[b % 4], estimates);
    }
    const Timing tt = watch.elapsed();
    const double runFactor = 3600 / t.cpu, treeFactor = 3600 / tt.cpu;
    std::printf("raw tree   %8.0f s of one channel in %7.2f s wall (%7.2f s CPU): %7.0fx real time by CPU\n", 3600.0,
                tt.wall, tt.cpu, treeFactor);
    std::printf("raw run %7.0fx beside tree / 5 channels %7.0fx: the driver keeps %.0f %% of the trees' pace\n",
                runFactor, treeFactor / 5, 100.0 * runFactor / (treeFactor / 5));
    const bool runOk = checkFloor("raw 1 h 5-channel run", runFactor, kRawRunFloor);
    const bool treeOk = checkFloor("raw tree per channel", treeFactor, kRawTreeFloor);
    return runOk && treeOk;
}

} // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    // Separate processes keep the two peaks apart.
    if (only.empty()) {
        int failed = 0;
        for (const char* which : {"decimated", "raw"}) {
            const pid_t pid = fork();
            if (pid == 0) {
                execl("/proc/self/exe", argv[0], which, static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                failed = 1;
        }
        return failed;
    }
    if (only == "decimated")
        return decimatedRun() ? 0 : 1;
    if (only == "raw")
        return rawRun() ? 0 : 1;
    return 2;
}
